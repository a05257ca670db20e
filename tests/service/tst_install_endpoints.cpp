/*
 * Checks the version queries that the install repository sends to the install host, and how their
 * JSON replies become models. A data function fills a table of Endpoint rows, and the test of the
 * same name fetches one row at a time and passes it to a helper from endpoint_table.h. A row holds
 * the method and path, a canned reply, a lambda that makes the call and flattens chosen fields to
 * text, and the text that should result. The second table repeats the same calls with no session
 * stored.
 */
#include "service/rest/install_repository.h"

#include "endpoint_table.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;

class TestInstallEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endpointsSendAndDecode_data()
    {
        // QFETCH finds the column by name and type, so this name and the variable in the test must
        // change together. In the rows, the designated initializers must follow the order in which
        // Endpoint declares its members; a member left out keeps its default.
        QTest::addColumn<Endpoint>("row");

        // The install host: no marker headers at all.
        QTest::newRow("getReaderVersion") << Endpoint{
            .host = FakeHost::install,
            .method = "GET",
            .path = "/fpcv-reader/version.json",
            .reply = FakeReply::rawJson(R"({"release": {"epub": {"name": "epub_reader_2.3.1.zip", "version": "2.3.1"},
                "webtoon": {"name": "webtoon_reader_1.0.4.zip", "version": "1.0.4"}}, "stage": {}})"),
            .call =
                [](Container &c, const FakeService &) {
                    const auto m = awaitTask(installRepositoryProvider(c).getReaderVersion());
                    // The reply has no "dev" key and an empty "stage" object; dev must come out
                    // unset, which gives the closing false.
                    return parts({textOf(m.release->epub->version), textOf(m.release->webtoon->name),
                                  textOf(m.dev.has_value())});
                },
            .decoded = "2.3.1 | webtoon_reader_1.0.4.zip | false"};

        QTest::newRow("getJsVersion") << Endpoint{
            .host = FakeHost::install,
            .method = "GET",
            .path = "/lib/version.json",
            .reply
            = FakeReply::rawJson(R"({"release": {"epubjs": {"size": 48213, "name": "epubjs_0.9.zip", "version": "0.9"},
                "comic": {"size": 1024, "name": "comic_1.1.zip", "version": "1.1"}}})"),
            .call =
                [](Container &c, const FakeService &) {
                    const auto m = awaitTask(installRepositoryProvider(c).getJsVersion());
                    // size arrives as a JSON number and must print without a fraction, as 48213
                    // and not 48213.0.
                    return parts({textOf(m.release->epubjs->size), textOf(m.release->comic->version)});
                },
            .decoded = "48213 | 1.1"};

        QTest::newRow("getDesktopVersion") << Endpoint{
            .host = FakeHost::install,
            .method = "GET",
            .path = "/tindral/tindral_desktop_version.json",
            .reply = FakeReply::rawJson(
                R"({"versions": {"1.4.0": {"macos": "1.4.0", "windows": "1.3.9"}}, "min": {"macos": "1.2.0"}})"),
            .call =
                [](Container &c, const FakeService &) {
                    const auto m = awaitTask(installRepositoryProvider(c).getDesktopVersion());
                    // versions is keyed by version text. The entry 1.4.0 holds a different number
                    // for each system, so reading windows must give 1.3.9; a mix-up with macos or
                    // with the key would give 1.4.0.
                    return parts({textOf(m.versions->value(QStringLiteral("1.4.0")).windows), textOf(m.min->macos)});
                },
            .decoded = "1.3.9 | 1.2.0"};
    }
    void endpointsSendAndDecode()
    {
        QFETCH(Endpoint, row);
        checkEndpoint(row);
    }

    // The install host's calls carry no session marker: they go out with no session stored.
    void sessionlessCalls_data()
    {
        QTest::addColumn<Endpoint>("row");
        QTest::addColumn<bool>("sent");
        QTest::newRow("reader versions") << Endpoint{
            .host = FakeHost::install,
            .method = "GET",
            .path = "/fpcv-reader/version.json",
            .call = [](Container &c, const FakeService &) {
                (void)awaitTask(installRepositoryProvider(c).getReaderVersion());
                // The model is dropped, and the row sets no reply or decoded text, because this
                // table is about the request and not about the fields of its answer.
                return QString();
            }} << true;
        QTest::newRow("script versions") << Endpoint{
            .host = FakeHost::install,
            .method = "GET",
            .path = "/lib/version.json",
            .call = [](Container &c, const FakeService &) {
                (void)awaitTask(installRepositoryProvider(c).getJsVersion());
                return QString();
            }} << true;
        QTest::newRow("desktop version") << Endpoint{
            .host = FakeHost::install,
            .method = "GET",
            .path = "/tindral/tindral_desktop_version.json",
            .call = [](Container &c, const FakeService &) {
                (void)awaitTask(installRepositoryProvider(c).getDesktopVersion());
                return QString();
            }} << true;
    }
    void sessionlessCalls()
    {
        QFETCH(Endpoint, row);
        QFETCH(bool, sent);
        checkWithoutSession(row, sent);
    }
};

QTEST_GUILESS_MAIN(TestInstallEndpoints)
#include "tst_install_endpoints.moc"
