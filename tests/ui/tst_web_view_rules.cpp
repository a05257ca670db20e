// What the main web view decides from text alone: the addresses it loads or listens to, the tab a
// page highlights, the library page, data images, and the scripts it builds from outside values.

#include "service/enums/gnb_tab.h"
#include "ui/web_view/page_scripts.h"
#include "ui/web_view/web_url_rules.h"
#include "ui/web_view/web_view_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tindral;
using namespace tindral::ui::webview;

namespace {
// Calls the rule and script functions directly with tables of texts, with no web view or page
// involved. Several of them return an optional, and the tests turn an empty one into a marker, -1
// or an empty text, so that a single column can hold both a result and a refusal. Many rows differ
// from an accepted one in a single part, such as the port, the query or the frame, which shows the
// part that decides.
const QString kHost = QStringLiteral("https://www.pagora.example");
}

class tst_web_view_rules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tabOfAnAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("tab"); // -1: the selection stays
        QTest::newRow("home") << kHost + u'/' << int(GnbTab::home);
        // Home is recognised with a query or a fragment, unlike the other tabs, which need the
        // exact address.
        QTest::newRow("home with query") << kHost + QStringLiteral("/?popup_open=y") << int(GnbTab::home);
        QTest::newRow("home with fragment") << kHost + QStringLiteral("/#top") << int(GnbTab::home);
        QTest::newRow("home on another host") << QStringLiteral("https://evil.example/") << -1;
        QTest::newRow("story") << kHost + QStringLiteral("/v4/story") << int(GnbTab::story);
        // One query is enough to lose the match, and the tab selected before stays. The shelf row
        // with a trailing slash does the same for the path.
        QTest::newRow("story with query") << kHost + QStringLiteral("/v4/story?tab=1") << -1;
        QTest::newRow("feed") << kHost + QStringLiteral("/v3/feed") << int(GnbTab::feed);
        QTest::newRow("search") << kHost + QStringLiteral("/v3/search") << int(GnbTab::search);
        QTest::newRow("shelf") << kHost + QStringLiteral("/v4/library") << int(GnbTab::shelf);
        QTest::newRow("shelf with slash") << kHost + QStringLiteral("/v4/library/") << -1;
    }

    void tabOfAnAddress()
    {
        QFETCH(QString, url);
        QFETCH(int, tab);
        const std::optional<GnbTab> found = tabForUrl(url, kHost);
        // The marker works only as long as no GnbTab value is -1.
        QCOMPARE(found ? int(*found) : -1, tab);
    }

    void libraryNumberOfAnAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("number"); // empty: none
        QTest::newRow("number") << kHost + QStringLiteral("/v4/library/123") << QStringLiteral("123");
        // The number has to be digits and the last thing in the address: a slash or a query after
        // 123 gives none, and so does the v3 path.
        QTest::newRow("trailing slash") << kHost + QStringLiteral("/v4/library/123/") << QString();
        QTest::newRow("letters") << kHost + QStringLiteral("/v4/library/abc") << QString();
        QTest::newRow("query after") << kHost + QStringLiteral("/v4/library/123?x=1") << QString();
        QTest::newRow("older version") << kHost + QStringLiteral("/v3/library/123") << QString();
    }

    void libraryNumberOfAnAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, number);
        // A missing number and an empty one look alike here, which is enough because no row
        // expects an empty number to be found.
        QCOMPARE(libraryNumber(url).value_or(QString()), number);
    }

    void webHostOrigin_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("webHost");
        QTest::addColumn<bool>("onWebHost");
        const QString local = QStringLiteral("http://127.0.0.1:8080");
        QTest::newRow("same") << local + QStringLiteral("/v3/feed") << local << true;
        QTest::newRow("other port") << QStringLiteral("http://127.0.0.1:8081/") << local << false;
        // Name and port are the same as the web host's, so the scheme alone makes it another
        // origin.
        QTest::newRow("other scheme") << QStringLiteral("https://127.0.0.1:8080/") << local << false;
        // Names are compared as written, not by the machine they lead to, so localhost is not
        // 127.0.0.1.
        QTest::newRow("other name") << QStringLiteral("http://localhost:8080/") << local << false;
        // 443 is the default port of https, so naming it leaves the origin unchanged. Comparing
        // the texts would get this wrong.
        QTest::newRow("default port") << QStringLiteral("https://www.pagora.example:443/x") << kHost << true;
        // The address begins with the whole of kHost, so a plain prefix check would accept it.
        QTest::newRow("look-alike host") << QStringLiteral("https://www.pagora.example.evil.example/") << kHost
                                         << false;
        // Everything before the @ is user info; the host is evil.example.
        QTest::newRow("user info trick") << QStringLiteral("https://www.pagora.example@evil.example/") << kHost
                                         << false;
        QTest::newRow("blank") << QStringLiteral("about:blank") << kHost << false;
        QTest::newRow("data") << QStringLiteral("data:text/html,x") << kHost << false;
    }

    void webHostOrigin()
    {
        QFETCH(QString, url);
        QFETCH(QString, webHost);
        QFETCH(bool, onWebHost);
        QCOMPARE(isOnWebHost(QUrl(url), webHost), onWebHost);
    }

    void loadableAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("loadable");
        QTest::newRow("https") << kHost + QStringLiteral("/v3/feed") << true;
        // Any http or https host may be loaded. Whether it is the web host is a separate question,
        // asked by isOnWebHost().
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:9/") << true;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("data") << QStringLiteral("data:text/html,x") << false;
        // The scheme is right but the host between the second and third slash is empty.
        QTest::newRow("no host") << QStringLiteral("https:///x") << false;
        QTest::newRow("not an address") << QStringLiteral("ht tp://x") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void loadableAddresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, loadable);
        QCOMPARE(loadableUrl(text).has_value(), loadable);
    }

    void termsPagesOpenOutside_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("outside");
        QTest::newRow("marketing terms") << kHost + QStringLiteral("/v3/terms/privacy?type=marketing") << true << true;
        QTest::newRow("third parties") << kHost + QStringLiteral("/v3/terms/third-parties/zq-provision") << true
                                       << true;
        // Same address as the first row: inside a frame it stays in the view.
        QTest::newRow("in a frame") << kHost + QStringLiteral("/v3/terms/privacy?type=marketing") << false << false;
        // The path alone does not decide; the query must be the marketing one.
        QTest::newRow("other query") << kHost + QStringLiteral("/v3/terms/privacy?type=other") << true << false;
        // The path and query match, but the host has to equal kHost and not merely end like it.
        QTest::newRow("other host") << QStringLiteral("https://stg-www.pagora.example/v3/terms/privacy?type=marketing")
                                    << true << false;
    }

    void termsPagesOpenOutside()
    {
        QFETCH(QString, url);
        QFETCH(bool, mainFrame);
        QFETCH(bool, outside);
        QCOMPARE(opensInBrowser(QUrl(url), mainFrame, kHost), outside);
    }

    void dataImages_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("payload"); // empty: nothing saved
        QTest::addColumn<QString>("extension");
        // The address says png while the result is jpeg: the extension follows from the start of
        // the payload, not from the declared type. The rows below all declare png too.
        QTest::newRow("jpeg") << QStringLiteral("data:image/png;base64,/9j/4AAQ") << QStringLiteral("/9j/4AAQ")
                              << QStringLiteral("jpeg");
        QTest::newRow("png") << QStringLiteral("data:image/png;base64,iVBORw0K") << QStringLiteral("iVBORw0K")
                             << QStringLiteral("png");
        QTest::newRow("gif") << QStringLiteral("data:image/png;base64,R0lGOD") << QStringLiteral("R0lGOD")
                             << QStringLiteral("gif");
        QTest::newRow("webp") << QStringLiteral("data:image/png;base64,UklGR") << QStringLiteral("UklGR")
                              << QStringLiteral("webp");
        QTest::newRow("pdf named png") << QStringLiteral("data:image/png;base64,JVBERi0x") << QStringLiteral("JVBERi0x")
                                       << QStringLiteral("pdf");
        // An unrecognised payload is still returned, with unknown as its extension, and not
        // refused.
        QTest::newRow("other") << QStringLiteral("data:image/png;base64,AAAA") << QStringLiteral("AAAA")
                               << QStringLiteral("unknown");
        // Without a comma there is no place where the payload starts.
        QTest::newRow("no comma") << QStringLiteral("data:image/png;base64") << QString() << QString();
        // It has a comma and base64 data, but its kind is not an image.
        QTest::newRow("other kind") << QStringLiteral("data:text/html;base64,PGI+") << QString() << QString();
    }

    void dataImages()
    {
        QFETCH(QString, url);
        QFETCH(QString, payload);
        QFETCH(QString, extension);
        const std::optional<QString> found = dataImagePayload(url);
        QCOMPARE(found.value_or(QString()), payload);
        // The refused rows have no payload to examine, so their extension column is not compared.
        if (found)
            QCOMPARE(dataImageExtension(*found), extension);
    }

    void pageCallsCarryValuesAsData_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonArray>("arguments");
        QTest::addColumn<QString>("script"); // empty: refused
        // Only the double quote gets a backslash. The single quote and the parenthesis stay as
        // they are, because inside a double-quoted literal they cannot end the text or the call.
        QTest::newRow("text") << QStringLiteral("window.userDataCallback")
                              << QJsonArray{QStringLiteral("a\"b')c</script>")}
                              << QStringLiteral("window.userDataCallback(\"a\\\"b')c</script>\");");
        // Each argument is written as compact JSON, joined by a comma and a space, so numbers,
        // booleans and objects keep their type.
        QTest::newRow("several") << QStringLiteral("f") << QJsonArray{1, true, QJsonObject{{"k", "v"}}}
                                 << QStringLiteral(R"(f(1, true, {"k":"v"});)");
        // The name goes into the script unquoted, so it is checked instead of escaped. Dots are
        // allowed, as in window.userDataCallback above, but parentheses and semicolons are not.
        QTest::newRow("code as name") << QStringLiteral("alert(1);f") << QJsonArray{} << QString();
        QTest::newRow("empty name") << QString() << QJsonArray{} << QString();
    }

    void pageCallsCarryValuesAsData()
    {
        QFETCH(QString, name);
        QFETCH(QJsonArray, arguments);
        QFETCH(QString, script);
        QCOMPARE(scripts::pageCall(name, arguments).value_or(QString()), script);
    }

    void loginCookieValue_data()
    {
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<QByteArray>("cookie");
        // The input order is reversed on purpose. QJsonObject sorts its keys, so simply
        // serialising it would put free_payment_target_yn first; the cookie needs its own fixed
        // order.
        QTest::newRow("in the pages' order")
            << QByteArray(R"({"free_payment_target_yn":"N","mem_seq":"2","library_seq":"1","session_id":"S"})")
            << QByteArray(R"({"session_id":"S","library_seq":"1","mem_seq":"2","free_payment_target_yn":"N"})");
        // A null value and a missing key both become the quoted text null, not JSON null, and all
        // four keys are written every time.
        QTest::newRow("missing and null")
            << QByteArray(R"({"session_id":null})")
            << QByteArray(
                   R"({"session_id":"null","library_seq":"null","mem_seq":"null","free_payment_target_yn":"null"})");
        QTest::newRow("separator and non-ASCII")
            << QByteArray("{\"session_id\":\"a; b=\\\"c\\\" 가\"}")
            << QByteArray(
                   "{\"session_id\":\"a\\u003b b=\\\"c\\\" "
                   "\\uac00\",\"library_seq\":\"null\",\"mem_seq\":\"null\",\"free_payment_target_yn\":\"null\"}");
    }

    void loginCookieValue()
    {
        QFETCH(QByteArray, values);
        QFETCH(QByteArray, cookie);
        const QByteArray value = scripts::loginCookieValue(QJsonDocument::fromJson(values).object());
        QCOMPARE(value, cookie);
        // Still the same JSON once decoded.
        QVERIFY(QJsonDocument::fromJson(value).isObject());
    }

    void userAgentReplacesTheWholeString()
    {
        // The string holds no browser part at all, and its final semicolon belongs to it.
        QCOMPARE(userAgent(QStringLiteral("2.8.0")), QStringLiteral("pc_tindral/2.8.0;pc_tindral_macos;"));
    }
};

QTEST_MAIN(tst_web_view_rules)

#include "tst_web_view_rules.moc"
