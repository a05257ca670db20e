#pragma once

// The service's side of the developer screen in a local run: the status-test address that
// always answers 503, named in the hosts file under "statusTestUrl"; the calls of the viewer
// section's fixed test books that the other fakes leave unanswered (the download information,
// the opening PC log, the series navigation and the transaction state; the reading data, PDF
// and reading-book log calls are the viewer sync's and the viewer window's); and the test
// episodes of the story sections and of "open episode", each a three-page picture episode.
//
//   answerDevtools(service, hostsObject);

#include "support/fake_service.h"

#include <QJsonObject>

namespace tindral::test {

inline constexpr auto kStatusTestPath = "/status/503";

// The client's own test ids of those rows (its developer test data): the fake answers these.
inline constexpr auto kDevViewerBookId = "b00c000000000001";
inline constexpr auto kDevDownloadBookId = "b00c000000000003";
inline constexpr auto kDevNextBookId = "b00c000000000007";
inline constexpr auto kDevTransactionBookId = "b00c000000000008";
// Where the download information of the test book points; nothing is served there.
inline constexpr auto kDevDownloadPath = "/packages/dev-test-book.zip";
// The test episodes: 16 hex digits behind one of these prefixes (story, audio story, "open
// episode"). Every one downloads the same package.
inline constexpr auto kDevEpisodePattern = "^(5a0e|5a0a|5e0d)[0-9a-f]{12}$";
inline constexpr auto kDevEpisodePackagePath = "/packages/dev-test-episode.zip";
inline constexpr auto kDevEpisodeBookId = "5b0e000000000001";

void answerDevtools(FakeService &service, QJsonObject &hosts);

} // namespace tindral::test
