#pragma once

// A member as the fake service knows them: answerMember() scripts every call of the login and
// logout sequences (session refresh, member, status, subscription, PC-viewer report, library,
// reading lists, partner log, logout) and of the device rule, each on the host its client uses.
//
//   FakeMember member;
//   member.readingBooks = QStringList{"101"};   // the books this member may still read
//   answerMember(service, member);
//   prefs.setSessionId(member.sessionBefore);
//   … login …
//
// Fields left at their defaults make a plain member with nothing special: status flags "N",
// no last-read book, empty reading lists, one registered device that is this computer.

#include "support/fake_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tindral::test {

struct FakeMember
{
    // What the client holds before the refresh, and what the refresh hands out; none: the
    // reply has no data.session_id (the stored session is no longer good).
    QString sessionBefore = QStringLiteral("S-BEFORE-7f3a");
    std::optional<QString> sessionAfter = QStringLiteral("S-AFTER-91c2");

    qint64 memberSeq = 41017;
    qint64 librarySeq = 90321;

    // The status flags, "Y"/"N" texts; none leaves the key out.
    std::optional<QString> freePaymentYn = QStringLiteral("N");
    std::optional<QString> partnerLogging = QStringLiteral("N"); // is_kovanet_mediapack_logging

    // RESP_DATA of the subscription call and of the first-free call.
    QJsonObject premium{{QStringLiteral("premium_yn"), QStringLiteral("Y")},
                        {QStringLiteral("free_payment_yn"), QStringLiteral("N")},
                        {QStringLiteral("is_adult"), QStringLiteral("Y")},
                        {QStringLiteral("adult_valid"), QStringLiteral("Y")},
                        {QStringLiteral("premium_grade"), 2}};
    std::optional<QJsonObject> firstFree = QJsonObject{{QStringLiteral("is_free_unsubscribe"), QStringLiteral("N")}};

    // The ids of the books and the uuids of the episodes the member may still read; none: the
    // reply leaves its list out.
    std::optional<QStringList> readingBooks = QStringList{};
    std::optional<QStringList> readingEpisodes = QStringList{};

    // content_info of the last-read call; none: the member has read nothing yet.
    std::optional<QJsonObject> lastRead;

    // RESP_DATA of the device list.
    QJsonObject devices{{QStringLiteral("DELETE_LIMIT"), 3},
                        {QStringLiteral("DEVICE_COUNT"), 1},
                        {QStringLiteral("DEVICES"),
                         QJsonArray{QJsonObject{{QStringLiteral("UDID"), QStringLiteral("D-THIS")},
                                                {QStringLiteral("DEVICE_TYPE"), QStringLiteral("pc")},
                                                {QStringLiteral("DEVICE_OS"), QStringLiteral("mac")},
                                                {QStringLiteral("CURRRENT_DEVICE_YN"), QStringLiteral("Y")}}}}};

    // A last-read item that is an episode of a serial.
    [[nodiscard]] static QJsonObject lastReadEpisode(const QString &bookId, const QString &episodeUuid);
};

// Every route of the member's login and logout, and of the device rule.
void answerMember(FakeService &service, const FakeMember &member = {});

} // namespace tindral::test
