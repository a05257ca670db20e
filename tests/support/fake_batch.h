#pragma once

// Books, series and serials the fake service answers for batch downloads: the rights of any
// list of book ids, the volumes of a series, the episodes of a serial with their summaries, and
// a PDF package for each. The catalogue is read on the service's threads, so it is set up
// before the client asks; routes scripted with FakeService::on() still win over it.
//
//   FakeBatch batch(service);
//   batch.add({.id = "501"});                                  // a readable PDF book
//   batch.add({.id = "600", .seriesType = 1, .volumes = {"601", "602"}});
//   batch.add({.id = "700", .episodes = 12});                 // a serial of 12 episodes

#include "support/fake_service.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tindral::test {

struct FakeBatchBook
{
    QString id;
    // The read-rights code; none: the book comes back without a download_result.
    std::optional<QString> code = QStringLiteral("00");
    int fileTypeCode = 290; // the service's code (PDF: one file, no unzip)
    bool isAdult = false;
    std::optional<qint64> seriesType;
    QStringList volumes; // a series' volumes, by id (each one added itself)
    int episodes = 0; // a serial's episodes, "<id>-e<n>" from 1
    QList<int> episodesWithoutUuid; // numbers of episodes listed without their uuid

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static QString episodeUuid(const QString &bookId, int number);
};

class FakeBatch
{
public:
    // Answers the API host's and the install host's requests that no route scripts.
    explicit FakeBatch(FakeService &service);
    void add(const FakeBatchBook &book);

    [[nodiscard]] static QByteArray packageBytes(const QString &id);

    struct Catalogue;

private:
    std::shared_ptr<Catalogue> m_catalogue;
};

// A series of three volumes and a serial of four episodes for the local run.
void answerBatch(FakeService &service);

} // namespace tindral::test
