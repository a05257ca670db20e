#pragma once

// One row per REST method: what it must put on the wire against the fake service, and what the
// reply must decode into. The row's call runs the method and describes the decoded model in a
// short text; the check compares that text and the recorded request with the row.
//
//   QTest::newRow("getBookDownload") << Endpoint{
//       .host = FakeHost::apis, .method = "GET", .path = "/v3/viewer/download/1001/", .session = "true",
//       .reply = FakeReply::rawJson(R"({"file_id": "f1"})"),
//       .call = [](Container &c, const FakeService &) { return textOf(awaitTask(…).fileId); },
//       .decoded = "f1"};

#include "service/container/container.h"
#include "service/http/http_types.h"
#include "service/models/base/text_form.h"
#include "service/models/member/device_models.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/http_harness.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <exception>
#include <functional>
#include <typeinfo>

namespace tindral::test {

using QueryItems = QList<QPair<QString, QString>>;
using HeaderItems = QList<QPair<QByteArray, QByteArray>>;

// The session and user-action id every row runs with.
inline const QString kStoredSession = QStringLiteral("S-7f3a");
inline const QString kStoredUserActId = QStringLiteral("UA-20240611-01");

struct Endpoint
{
    FakeHost host = FakeHost::apis;
    QByteArray method;
    QString path; // as sent, percent-encoding kept
    QueryItems query; // decoded, in order
    QString session; // the marker the method sets: "true", "false", or "" for none
    QByteArray trackingId; // the Tracking-Id on the wire; "" when none is sent
    HeaderItems headers; // further headers on the wire
    QList<QByteArray> absentHeaders;
    QByteArray body; // exact text; "" for no body
    QueryItems form; // multipart text fields, when the body is a form
    FakeReply reply;
    std::function<QString(Container &, const FakeService &)> call;
    QString decoded;
};

// The parts of a decoded model that show it was read, joined by " | ".
inline QString parts(const QStringList &values) { return values.join(QStringLiteral(" | ")); }

// An untyped reply as compact JSON text (objects and arrays) or as its value's text.
inline QString compact(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return textOf(value);
}

// The host arguments of the areas whose methods take one.
inline QString apiHost(const FakeService &s) { return s.baseUrl(FakeHost::api); }

inline QString apisHost(const FakeService &s) { return s.baseUrl(FakeHost::apis); }

// The device the member and member-info areas describe this computer as.
inline PCDeviceModel thisComputer()
{
    PCDeviceModel device;
    device.chanCode = QStringLiteral("38");
    device.osDiv = QStringLiteral("F");
    device.appVer = QStringLiteral("1.4.0");
    device.modelName = QStringLiteral("Quillbook7,2");
    return device;
}

// Runs the row's call; a failure reads "fails".
inline QString runCall(const Endpoint &row, HttpHarness &h)
{
    try {
        return row.call(h.container, h.service);
    } catch (const std::exception &failure) {
        qInfo("the call failed: %s", failure.what());
        return QStringLiteral("fails");
    }
}

// The recorded request of the row against the row's expectations.
inline void checkRequest(const Endpoint &row, const RecordedRequest &sent)
{
    QCOMPARE(sent.method, row.method);
    QCOMPARE(sent.path, row.path);
    QCOMPARE(sent.query, row.query);

    if (row.session == QLatin1String("true")) {
        QCOMPARE(sent.header("session-id"), kStoredSession.toUtf8());
        QVERIFY(!sent.header("Session"));
    } else if (row.session == QLatin1String("false")) {
        QCOMPARE(sent.header("Session"), QByteArray("false"));
        QVERIFY(!sent.header("session-id"));
    } else {
        QVERIFY(!sent.header("Session"));
        QVERIFY(!sent.header("session-id"));
    }
    if (row.trackingId.isEmpty())
        QVERIFY(!sent.header("Tracking-Id"));
    else
        QCOMPARE(sent.header("Tracking-Id"), row.trackingId);
    for (const auto &[name, value] : row.headers)
        QCOMPARE(sent.header(name), value);
    // Header names compare case-insensitively: a marker and a header of the same name are one header.
    QList<QByteArray> names;
    for (const auto &entry : sent.headers)
        names.append(entry.first.toLower());
    std::sort(names.begin(), names.end());
    QVERIFY2(std::adjacent_find(names.begin(), names.end()) == names.end(), "a header was sent twice");
    for (const QByteArray &name : row.absentHeaders)
        QVERIFY2(!sent.header(name), name.constData());
    // The pipeline's own headers follow the path and the method.
    QCOMPARE(sent.header("X-Api-Version").has_value(), sent.path.startsWith(QLatin1String("/contents/")));
    QCOMPARE(sent.header("Show-Adult-Content").has_value(), row.method == "GET");

    if (!row.form.isEmpty()) {
        // The fake records form fields by name, not in the order sent.
        QueryItems sentFields = sent.formFields;
        QueryItems expectedFields = row.form;
        std::sort(sentFields.begin(), sentFields.end());
        std::sort(expectedFields.begin(), expectedFields.end());
        QCOMPARE(sentFields, expectedFields);
        QVERIFY(sent.header("Content-Type").value_or(QByteArray()).startsWith("multipart/form-data"));
    } else {
        QCOMPARE(sent.body, row.body);
        if (!row.body.isEmpty())
            QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    }
}

// The whole row: script the reply, run the call, compare the decoded text and the request.
inline void checkEndpoint(const Endpoint &row)
{
    HttpHarness h;
    const HostsFileOverride hosts(h.service); // the install host too
    h.prefs.sessionId = kStoredSession;
    h.prefs.userActId = kStoredUserActId;
    h.service.on(row.host, row.method, row.path, row.reply);

    QCOMPARE(runCall(row, h), row.decoded);
    const RecordedRequest sent = h.service.lastRequest(row.host, row.path);
    QVERIFY2(!sent.method.isEmpty(), "nothing reached the row's host and path");
    checkRequest(row, sent);
}

// Only the decoded text, for rows about the shape of a reply rather than the request.
inline void checkReplyShape(const Endpoint &row)
{
    HttpHarness h;
    h.prefs.sessionId = kStoredSession;
    h.service.on(row.host, row.method, row.path, row.reply);
    QCOMPARE(runCall(row, h), row.decoded);
}

// The row's call with no session stored: a call without the "true" session marker goes out
// (`sent`); the others are refused before anything is sent.
inline void checkWithoutSession(const Endpoint &row, bool sent)
{
    HttpHarness h;
    const HostsFileOverride hosts(h.service);
    h.prefs.userActId = kStoredUserActId;
    h.service.on(row.host, row.method, row.path, FakeReply::rawJson("{}"));
    if (sent) {
        row.call(h.container, h.service);
        QVERIFY(!h.service.lastRequest(row.host, row.path).method.isEmpty());
    } else {
        QVERIFY_THROWS_EXCEPTION(HttpRequestError, row.call(h.container, h.service));
        QVERIFY(h.service.requests().isEmpty());
    }
}

} // namespace tindral::test

Q_DECLARE_METATYPE(tindral::test::Endpoint)
