/*
 * Serves a small web site from template files through one fallback on the web host, and reads back
 * what its pages reported. A GET is matched by path against assets, report paths, fonts and known
 * pages in turn, and ends at a plain page if none fits. The reports get empty answers; their
 * content is in the query of the recorded requests, which the two query functions filter and count
 * or decode. They keep no state of their own, so their results cover whatever requests the service
 * still holds.
 */
#include "support/fake_web_pages.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

#include <stdexcept>

namespace tindral::test {
namespace {

constexpr auto kHtml = "text/html; charset=utf-8";

// Throws instead of returning empty bytes, so a missing template stops the setup rather than
// showing up later as a blank page.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the fake web pages cannot read " + path.toStdString());
    return file.readAll();
}

QByteArray webFile(const char *name)
{
    return readFile(QStringLiteral(TINDRAL_FAKE_WEB_DIR "/") + QLatin1String(name));
}

FakeReply typed(const QByteArray &body, const QByteArray &contentType)
{
    FakeReply reply = FakeReply::text(body);
    reply.contentType = contentType;
    return reply;
}

struct Pages
{
    // The files are read once, as the struct is constructed; later edits on disk don't reach a
    // running fake.
    QByteArray layout = webFile("layout.html");
    QByteArray home = webFile("home.html");
    QByteArray library = webFile("library.html");
    QByteArray detail = webFile("book_detail.html");
    QByteArray tab = webFile("tab.html");
    QByteArray plain = webFile("plain.html");
    QByteArray script = webFile("pagora.js");
    QByteArray style = webFile("pagora.css");

    [[nodiscard]] FakeReply page(const QByteArray &kind, const QString &title, QByteArray content,
                                 const QString &path) const
    {
        // Path and title come from the request on some routes, so both are escaped: "/a&b" is
        // shown as "/a&amp;b". `%PATH%` is filled in the content before it enters the layout, so
        // the same marker in the layout itself would stay as it is.
        const QByteArray escapedPath = path.toHtmlEscaped().toUtf8();
        content.replace("%PATH%", escapedPath);
        QByteArray html = layout;
        html.replace("%TITLE%", title.toHtmlEscaped().toUtf8());
        html.replace("%PAGE%", kind);
        html.replace("%CONTENT%", content);
        return typed(html, kHtml);
    }
};

// A font file by its bare name from the fetched package; none for anything else.
std::optional<FakeReply> font(const QString &path)
{
    // Only letters may stand between "Pretendard-" and ".subset", so the captured name holds no
    // slash and stays inside the font directory: ".../fonts/Pretendard-Bold.subset.woff2" reads
    // "woff2-subset/Pretendard-Bold.subset.woff2".
    static const QRegularExpression woff2(
        QStringLiteral("^/common/css_v3/fonts/(Pretendard-[A-Za-z]+\\.subset\\.woff2)$"));
    static const QRegularExpression woff(QStringLiteral("^/common/mds/fonts/(Pretendard-[A-Za-z]+\\.subset\\.woff)$"));
    if (const QRegularExpressionMatch match = woff2.match(path); match.hasMatch()) {
        QFile file(QStringLiteral(TINDRAL_FAKE_FONT_DIR "/woff2-subset/") + match.captured(1));
        if (file.open(QIODevice::ReadOnly))
            return typed(file.readAll(), "font/woff2");
    }
    if (const QRegularExpressionMatch match = woff.match(path); match.hasMatch()) {
        QFile file(QStringLiteral(TINDRAL_FAKE_FONT_DIR "/woff-subset/") + match.captured(1));
        if (file.open(QIODevice::ReadOnly))
            return typed(file.readAll(), "font/woff");
    }
    // Also reached when the name fits but the file can't be opened; unlike a template, a font that
    // is absent doesn't throw.
    return std::nullopt;
}

} // namespace

void answerWebPages(FakeService &service)
{
    // The handler outlives this call, and copies of it share this one set of templates.
    const auto pages = std::make_shared<const Pages>();
    service.setFallback(FakeHost::web, [pages](const RecordedRequest &request) -> std::optional<FakeReply> {
        if (request.method != "GET")
            return std::nullopt;
        static const QRegularExpression libraryPage(QStringLiteral("^/v4/library/(\\d+)$"));
        static const QRegularExpression detailPage(QStringLiteral("^/v3/bookDetail/([^/]+)$"));
        static const QHash<QString, QString> tabTitles{
            {QStringLiteral("/v4/story"), QStringLiteral("웹툰")},
            {QStringLiteral("/v3/feed"), QStringLiteral("피드")},
            {QStringLiteral("/v3/search"), QStringLiteral("검색")},
        };
        const QString &path = request.path;
        if (path == u"/pagora.js")
            return typed(pages->script, "application/javascript; charset=utf-8");
        if (path == u"/pagora.css")
            return typed(pages->style, "text/css; charset=utf-8");
        if (path == u"/__loaded" || path == u"/__event")
            return FakeReply::empty(204);
        if (path == u"/favicon.ico")
            return FakeReply::empty(404);
        // Returns whatever `font` gives, even nothing, so an unknown path under "/common/" never
        // falls through to the plain HTML page below.
        if (path.startsWith(QLatin1String("/common/")))
            return font(path);
        if (path == u"/")
            return pages->page("home", QStringLiteral("투데이"), pages->home, path);
        if (path == u"/v4/library")
            return pages->page("library", QStringLiteral("내서재"), pages->library, path);
        if (tabTitles.contains(path))
            return pages->page("tab", tabTitles.value(path), pages->tab, path);
        // Digits only: "/v4/library/42" gets the title "서재 42", while "/v4/library/abc" goes on to
        // the plain page.
        if (const QRegularExpressionMatch match = libraryPage.match(path); match.hasMatch())
            return pages->page("member-library", QStringLiteral("서재 ") + match.captured(1), pages->library, path);
        if (const QRegularExpressionMatch match = detailPage.match(path); match.hasMatch())
            return pages->page("detail", QStringLiteral("도서 상세"), pages->detail, path);
        return pages->page("plain", path, pages->plain, path);
    });
}

int pageLoads(const FakeService &service, const QString &path)
{
    int count = 0;
    for (const RecordedRequest &request : service.requests(FakeHost::web, QStringLiteral("/__loaded"))) {
        if (request.queryValue(QStringLiteral("path")) == path)
            ++count;
    }
    return count;
}

QList<QJsonValue> pageEvents(const FakeService &service, const QString &kind)
{
    QList<QJsonValue> events;
    for (const RecordedRequest &request : service.requests(FakeHost::web, QStringLiteral("/__event"))) {
        if (request.queryValue(QStringLiteral("kind")) != kind)
            continue;
        const QByteArray data = request.queryValue(QStringLiteral("data")).value_or(QString()).toUtf8();
        // `fromJson` takes only an array or object at the top level, so the value is wrapped: `3`
        // is parsed as `[3]` and its first element is 3. Missing data gives `[]` and thus an
        // undefined value, malformed data a null one; either way the report keeps its place in the
        // list.
        const QJsonDocument document = QJsonDocument::fromJson("[" + data + "]");
        events.append(document.isArray() ? document.array().first() : QJsonValue());
    }
    return events;
}

} // namespace tindral::test
