/*
 * Feeds JSON payloads to the manifest, web message and action log models and compares the decoded
 * fields, the kind of failure and the JSON written back. The desktop manifest and message tests
 * decode inside failureOf and keep the model in an optional: a failing payload leaves it empty,
 * and the write-back check is skipped. Some results are compared as exact text, where key order
 * counts, others as parsed objects, where it does not.
 */
#include "model_test_support.h"

#include "service/models/server/tracking_models.h"
#include "service/models/server/version_file_models.h"
#include "service/models/server/web_message_models.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;

namespace {

// The block for "development" is keyed "dev", and the one for "production" is keyed "release".
// There is no "stage" block, which the "stage absent" row depends on, and "dev" lists epub alone
// so that a mix-up of blocks changes the result.
const QByteArray kReaderManifest = R"({
  "release": {"pspdf": {"name": "pspdf_reader_2.3.1.zip", "version": "2.3.1"},
              "epub": {"name": "epub_reader_5.0.2.zip", "version": "5.0.2"},
              "webtoon": {"name": "webtoon_reader_1.1.0.zip", "version": "1.1.0"}},
  "dev": {"epub": {"name": "epub_reader_5.1.0-rc1.zip", "version": "5.1.0-rc1"}}
})";

// Sizes come as 482133.0, 120044 and 482140.9 on purpose: the models must take a number written
// with a decimal point and still give a whole size.
const QByteArray kScriptManifest = R"({
  "release": {"epubjs": {"size": 482133.0, "name": "epub.min.js", "version": "0.3.93"},
              "comic": {"size": 120044, "name": "comic.min.js", "version": "1.4.0"}},
  "stage": {"epubjs": {"size": 482140.9, "name": "epub.min.js", "version": "0.3.94"}}
})";

} // namespace

class TestServerModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readerManifestPerEnvironment_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("production") << "production" << QStringList({"pspdf", "epub", "webtoon"});
        QTest::newRow("development") << "development" << QStringList({"epub"});
        QTest::newRow("stage absent") << "stage" << QStringList();
        QTest::newRow("unknown environment") << "local" << QStringList();
    }
    void readerManifestPerEnvironment()
    {
        QFETCH(QString, environment);
        QFETCH(QStringList, kinds);
        const auto manifest = TindralReaderVersionModel::fromJson(object(kReaderManifest));
        const std::optional<EnvModel> env = manifest.forEnvironment(environment);
        QStringList found;
        // A missing environment leaves the list empty, which is what the "stage" and "local" rows
        // expect. For the others the list comparison is sensitive to order, so readers() has to
        // yield pspdf, epub, webtoon in that sequence.
        if (env) {
            for (const auto &[kind, reader] : env->readers())
                found.append(kind);
        }
        QCOMPARE(found, kinds);
    }

    void manifestsWriteWhatTheyRead()
    {
        const auto readers
            = TindralReaderVersionModel::fromJson(object(R"({"release":{"epub":{"name":"e.zip","version":"5"}}})"));
        // Compared as bytes, so environments that were not read must be left out, not written as
        // null or as empty objects.
        QCOMPARE(readers.toJson().toText(), QByteArray(R"({"release":{"epub":{"name":"e.zip","version":"5"}}})"));
        const auto scripts = TindralJsVersionModel::fromJson(object(kScriptManifest));
        QCOMPARE(scripts.release->epubjs->size, 482133);
        // The fraction is dropped, not rounded: 482140.9 reads as 482140, where rounding would
        // give 482141.
        QCOMPARE(scripts.forEnvironment(QStringLiteral("stage"))->epubjs->size, 482140);
        // Passing true to scriptsFor picks the comic entry, here from the "release" block that
        // "production" maps to.
        QCOMPARE(scripts.forEnvironment(QStringLiteral("production"))->scriptsFor(true)->name,
                 QStringLiteral("comic.min.js"));
        // The stage block lists epubjs alone, so asking it for the comic scripts gives nothing;
        // there is no fallback to the release block.
        QVERIFY(!scripts.forEnvironment(QStringLiteral("stage"))->scriptsFor(true));
        QCOMPARE(scripts.toJson().keys(), QStringList({"release", "stage"}));
    }

    void desktopManifest_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("minMacos"); // empty: no min
        // The "test" entry under "min" is not checked by name, but it has to survive the round
        // trip, because the whole object is compared with the payload afterwards.
        QTest::newRow("full") << QByteArray(R"({"versions":{"1.4.2":{"windows":"1.4.2","macos":"1.4.2"}},
                                             "min":{"windows":"1.3.0","macos":"1.4.0","test":"1.4.1"}})")
                              << Failure::none << "1.4.0";
        QTest::newRow("no min") << QByteArray(R"({"versions":{}})") << Failure::none << "";
        // An entry under "versions" must be an object. One text entry fails the whole manifest,
        // even though the "min" part beside it is well formed.
        QTest::newRow("text version entry")
            << QByteArray(R"({"versions":{"1.4.2":"1.4.2"},"min":{"macos":"1.4.0"}})") << Failure::typeError << "";
        QTest::newRow("versions a list") << QByteArray(R"({"versions":[]})") << Failure::typeError << "";
    }
    void desktopManifest()
    {
        QFETCH(QByteArray, payload);
        QFETCH(Failure, failure);
        QFETCH(QString, minMacos);
        std::optional<TindralDesktopVersionModel> manifest;
        // When decoding fails, the assignment inside the lambda does not happen and the optional
        // stays empty, which ends the row below before anything is read from it.
        QCOMPARE(failureOf([&] { manifest = TindralDesktopVersionModel::fromJson(object(payload)); }), failure);
        if (!manifest)
            return;
        // No "min" at all and a "min" without macos both come out as empty text here, matching the
        // empty column of the "no min" row.
        QCOMPARE(manifest->min ? manifest->min->macos.value_or(QString()) : QString(), minMacos);
        QCOMPARE(manifest->toJson().toObject(), object(payload));
    }

    void messageParameter_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QByteArray>("written");
        // A lone id given as text is wrapped into a list of one, so the written form differs from
        // the payload: "200012345" becomes ["200012345"].
        QTest::newRow("single book id") << QByteArray(R"({"book_seq":"200012345"})") << Failure::none
                                        << QByteArray(R"({"book_seq":["200012345"]})");
        QTest::newRow("single episode uuid") << QByteArray(R"({"episode_uuid":"u1","is_episode":"y"})") << Failure::none
                                             << QByteArray(R"({"episode_uuid":["u1"],"is_episode":true})");
        // Ids are not converted from numbers, neither alone nor inside a list; in the next row the
        // single 2 after a valid "1" fails the whole message.
        QTest::newRow("numeric book id fails")
            << QByteArray(R"({"book_seq":200012345})") << Failure::typeError << QByteArray();
        QTest::newRow("numeric id in list fails")
            << QByteArray(R"({"book_seq":["1",2]})") << Failure::typeError << QByteArray();
        QTest::newRow("series Y") << QByteArray(R"({"is_series":"Y"})") << Failure::none
                                  << QByteArray(R"({"is_series":true})");
        QTest::newRow("series N") << QByteArray(R"({"is_series":"N"})") << Failure::none
                                  << QByteArray(R"({"is_series":false})");
        // Flags sent as text count as true for "Y" or "y". Other text, even "true" or an empty
        // string, reads as false without a failure, while the number 1 is a type error.
        QTest::newRow("series true text")
            << QByteArray(R"({"is_series":"true"})") << Failure::none << QByteArray(R"({"is_series":false})");
        QTest::newRow("series empty text")
            << QByteArray(R"({"is_series":""})") << Failure::none << QByteArray(R"({"is_series":false})");
        QTest::newRow("series flag") << QByteArray(R"({"is_series":true})") << Failure::none
                                     << QByteArray(R"({"is_series":true})");
        QTest::newRow("series number fails") << QByteArray(R"({"is_series":1})") << Failure::typeError << QByteArray();
        // Entries under "books" follow the same flag rules, but their book_seq stays a plain text
        // and is not wrapped into a list.
        QTest::newRow("books entries")
            << QByteArray(R"({"books":[{"book_seq":"1","is_series":"y","file_type_code":901,"is_episode":"N"}]})")
            << Failure::none
            << QByteArray(R"({"books":[{"book_seq":"1","is_series":true,"file_type_code":901,"is_episode":false}]})");
        // A page of 1.0 is written as 1, and the body object passes through unchanged. The
        // different key order does not matter, as both sides are compared as objects.
        QTest::newRow("paging and body")
            << QByteArray(R"({"page":1.0,"size":30,"sort":"-created_at","body":{"amount":9900,"goods":"월정액"}})")
            << Failure::none
            << QByteArray(R"({"sort":"-created_at","page":1,"size":30,"body":{"amount":9900,"goods":"월정액"}})");
        QTest::newRow("page text fails") << QByteArray(R"({"page":"1"})") << Failure::typeError << QByteArray();
        QTest::newRow("body text fails") << QByteArray(R"({"body":"{}"})") << Failure::typeError << QByteArray();
    }
    void messageParameter()
    {
        QFETCH(QByteArray, payload);
        QFETCH(Failure, failure);
        QFETCH(QByteArray, written);
        std::optional<MessageModel> message;
        QCOMPARE(failureOf([&] { message = MessageModel::fromJson(object(payload)); }), failure);
        // Rows that expect a failure have an empty written column, which would not parse as an
        // object, so it is touched just when a message was decoded.
        if (message)
            QCOMPARE(message->toJson().toObject(), object(written));
    }

    void webMessage()
    {
        const auto withParameter = WebMessageModel::fromJson(object(R"({"function":"openBook",
            "parameter":{"book_seq":"200012345","is_series":"N","type":"epub"}})"));
        QCOMPARE(withParameter.function, QStringLiteral("openBook"));
        QCOMPARE(withParameter.parameter->bookSeq, QList<QString>({"200012345"}));
        // Just the start of the text is compared: an unset id prints as null and the id list in
        // square brackets. Fields printed after bookSeq are not pinned down here.
        QVERIFY(withParameter.toString().startsWith(QStringLiteral(
            "WebMessageModel{function: openBook, parameter: MessageModel{id: null, bookSeq: [200012345]")));

        // A missing parameter and an explicit null mean the same: both decode to no parameter, and
        // the null is not written back.
        for (const char *payload : {R"({"function":"logout"})", R"({"function":"logout","parameter":null})"}) {
            const auto message = WebMessageModel::fromJson(object(payload));
            QCOMPARE(message.function, QStringLiteral("logout"));
            QVERIFY(!message.parameter);
            QCOMPARE(message.toJson().toText(), QByteArray(R"({"function":"logout"})"));
        }
        QCOMPARE(
            failureOf([] { (void)WebMessageModel::fromJson(object(R"({"function":"openBook","parameter":"x"})")); }),
            Failure::typeError);
        const auto book = MsgBooksModel::fromJson(object(R"({"book_seq":"1","is_episode":"Y"})"));
        QCOMPARE(book.toString(), QStringLiteral(R"({"book_seq":"1","is_episode":true})"));
    }

    void userActionRecords()
    {
        // div and os are not set below, yet the output holds "pcv" and "mac", so both come from
        // the model's defaults.
        UserActModel act;
        act.clientDate = 1714521600123;
        act.event = QStringLiteral("click");
        act.memSeq = QStringLiteral("1234567");
        // The values are positional: section type, section name, content type, content value,
        // second content value, content name. The unset section name and the undefined second
        // value are left out of the JSON, but toString prints them as null.
        act.query = QueryModel{QStringLiteral("viewer_pcv_epub"), std::nullopt,
                               QStringLiteral("bookmark"),        QJsonValue(QStringLiteral("Y")),
                               QJsonValue(QJsonValue::Undefined), QStringLiteral("북마크")};
        QCOMPARE(
            act.toJson().toText(),
            QByteArray(
                R"({"client_date":1714521600123,"div":"pcv","event":"click","mem_seq":"1234567","os":"mac",)"
                R"("query":{"section_type":"viewer_pcv_epub","content_type":"bookmark","content_value":"Y","content_name":"북마크"}})"));
        act.url = QStringLiteral("epub_reader");
        QCOMPARE(act.toJson().keys(), QStringList({"client_date", "div", "event", "mem_seq", "os", "url", "query"}));
        QCOMPARE(act.query.toString(),
                 QStringLiteral("section_type: viewer_pcv_epub, section_name: null, content_type: bookmark, "
                                "content_name: 북마크, content_value: Y, content_value2: null"));

        // Unlike UserActModel, this one writes url even when it is unset, as an empty string, and
        // places query before url. The query key appears once a query has been set.
        UserActMapModel connect;
        connect.clientDate = 1714521600123;
        connect.div = QString::fromLatin1(UserActMapModel::kConnectDiv);
        connect.event = QStringLiteral("connect");
        QCOMPARE(connect.toJson().keys(), QStringList({"client_date", "div", "event", "mem_seq", "os", "url"}));
        QCOMPARE(connect.toJson().value(QStringLiteral("url")), QJsonValue(QString()));
        connect.query = object(R"({"page":"home"})");
        QCOMPARE(connect.toJson().keys(),
                 QStringList({"client_date", "div", "event", "mem_seq", "os", "query", "url"}));

        QCOMPARE(VanetLogModel{95}.toJson().toText(), QByteArray(R"({"session_seconds":95})"));
    }
};

QTEST_GUILESS_MAIN(TestServerModels)
#include "tst_server_models.moc"
