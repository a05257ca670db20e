// Script channel round trips, timed by the page itself (post → callAppCallback seen):
//  - the client: a real offscreen main web view on the fake web host's page, with 50 stored books,
//    for getBookDownloadCount and getFirstOpenTab, and for an echo handler on the same channel
//    that replies at once (the client's channel and reply path without a row's work);
//  - the bare channel: a minimal page in a view of its own (same engine, same hidden window) with
//    qwebchannel.js and one published object, whose slot answers either through the channel (its
//    return value) or, as the client does, by running callAppCallback in the page.
// Each figure is the median over blocks of 10 rounds of the block's mean; the set runs in
// interleaved passes and the medians of the passes are printed. Target: every client function
// within 3 ms; its ratio to the bare runJavaScript answer is printed beside it.
//
// Waits run the event loop itself: QTest::qWaitFor sleeps 10 ms between its turns, which puts
// 10 ms on every wake of the main thread, two a round trip, whatever the client does.
//
//   bench_web_messages [round trips per function] [passes]

#include "../tests/ui/web_message_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlWebChannel>
#include <QTimer>
#include <QWebEngineScript>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tindral;
using namespace tindral::test;

namespace {

constexpr int kDefaultRounds = 200;
constexpr int kDefaultPasses = 3;
constexpr int kWarmUpRounds = 10;
constexpr int kRoundsPerBlock = 10;
constexpr int kStoredBooks = 50;
constexpr int kMeasureTimeoutMs = 120000;
// Wakes the waiting loop for conditions that change off it (the fake service's own threads).
constexpr int kPollMs = 20;
constexpr double kTargetMs = 3.0;
constexpr auto kAnchorPath = "/bench-anchor";

template<typename Condition>
bool waitUntil(Condition condition, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer poll;
    poll.start(kPollMs);
    while (!condition()) {
        if (elapsed.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The page's timing loop: `once()` must return a promise settled by the answer; `done(ms)`
// receives the median over blocks of rounds of the block's mean (the page's clock counts in
// 0.1 ms steps: a single round is below it).
QString timingLoop(const QString &once, const QString &done, int rounds)
{
    return QStringLiteral(R"((async function () {
  var once = %1;
  for (var i = 0; i < %3; i++) await once();
  var means = [];
  for (var block = 0; block < Math.max(1, Math.floor(%4 / %5)); block++) {
    var start = performance.now();
    for (var j = 0; j < %5; j++) await once();
    means.push((performance.now() - start) / %5);
  }
  means.sort(function (a, b) { return a - b; });
  var middle = means.length >> 1;
  (%2)(means.length % 2 ? means[middle] : (means[middle - 1] + means[middle]) / 2);
})())")
        .arg(once, done, QString::number(kWarmUpRounds), QString::number(rounds), QString::number(kRoundsPerBlock));
}

// Replies to every message at once with its own name: the client's channel and reply path.
class EchoHandler final : public ui::webview::WebMessageHandler
{
public:
    explicit EchoHandler(MainWebviewController &controller)
        : m_controller(controller)
    {
    }
    QCoro::Task<void> handle(WebMessageModel message) override
    {
        const QJsonObject reply{{QStringLiteral("id"), QStringLiteral("b")},
                                {QStringLiteral("name"), message.function.value_or(QString())},
                                {QStringLiteral("data"), QJsonValue()}};
        QCoro::Task<void> calling = m_controller.callPageFunction(
            QStringLiteral("callAppCallback"),
            QJsonArray{QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact))});
        co_await calling;
    }

private:
    MainWebviewController &m_controller;
};

// Milliseconds per round trip of `function` in the client, as the page measured them.
double measure(MessageFixture &f, const QString &function, int rounds)
{
    const qsizetype before = pageEvents(f.service, QStringLiteral("bench")).size();
    const QString once = QStringLiteral(R"(function () {
    return new Promise(function (resolve) {
      var previous = window.callAppCallback;
      window.callAppCallback = function () { window.callAppCallback = previous; resolve(); };
      tindralChannel.postMessage(JSON.stringify({function: %1, parameter: {id: 'b'}}));
    });
  })")
                             .arg(json::literal(function));
    const QString done = QStringLiteral("function (ms) { pagora.report('bench', ms); }");
    awaitTask(f.controller->runJavaScript(timingLoop(once, done, rounds)));
    if (!waitUntil([&] { return pageEvents(f.service, QStringLiteral("bench")).size() > before; }, kMeasureTimeoutMs))
        return -1;
    return pageEvents(f.service, QStringLiteral("bench")).last().toDouble();
}

class AnchorObject final : public QObject
{
    Q_OBJECT
public:
    // Answers through the channel: the page's callback receives the return value.
    Q_INVOKABLE QString echo(const QString &text) { return text; }
    // Answers as the client does: callAppCallback run in the page.
    Q_INVOKABLE void post(const QString &text)
    {
        const QString script = QStringLiteral("callAppCallback(%1);").arg(json::literal(text));
        QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, script));
    }
    Q_INVOKABLE void report(double ms) { result = ms; }

    QObject *view = nullptr;
    double result = -1;
};

struct Anchor
{
    QQmlWebChannel channel;
    AnchorObject object;
    std::unique_ptr<QQuickItem> view;
};

std::unique_ptr<Anchor> startAnchor(MessageFixture &f)
{
    auto anchor = std::make_unique<Anchor>();
    QQmlComponent component(&f.engine);
    component.setData("import QtWebEngine\nWebEngineView { width: 800; height: 600; visible: false }",
                      QUrl(QStringLiteral("qrc:/bench_anchor.qml")));
    anchor->view.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
        {{QStringLiteral("webChannel"), QVariant::fromValue<QObject *>(&anchor->channel)}})));
    if (!anchor->view) {
        std::fprintf(stderr, "the anchor view: %s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    anchor->view->setParentItem(f.window->contentItem());
    anchor->object.view = anchor->view.get();
    anchor->channel.registerObject(QStringLiteral("anchor"), &anchor->object);

    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!library.open(QIODevice::ReadOnly))
        return nullptr;
    QWebEngineScript script;
    script.setName(QStringLiteral("anchor-channel"));
    script.setSourceCode(QString::fromUtf8(library.readAll()) + QStringLiteral(R"(
;new QWebChannel(qt.webChannelTransport, function (channel) { window.anchor = channel.objects.anchor; });)"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    QMetaObject::invokeMethod(anchor->view->property("userScripts").value<QObject *>(), "insert",
                              Q_ARG(QWebEngineScript, script));

    FakeReply page = FakeReply::text("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body></body></html>");
    page.contentType = "text/html";
    f.service.on(FakeHost::web, "GET", QLatin1String(kAnchorPath), page);
    anchor->view->setProperty("url", QUrl(f.web(QLatin1String(kAnchorPath))));
    const bool loaded = waitUntil(
        [&] {
            return !anchor->view->property("loading").toBool() && anchor->view->property("loadProgress").toInt() == 100;
        },
        MessageFixture::kTimeoutMs);
    return loaded ? std::move(anchor) : nullptr;
}

// Milliseconds per round trip on the bare channel; `throughScript`: the slot runs callAppCallback.
double measureAnchor(Anchor &anchor, bool throughScript, int rounds)
{
    anchor.object.result = -1;
    const QString once = throughScript ? QStringLiteral(R"(function () {
    return new Promise(function (resolve) {
      window.callAppCallback = function () { resolve(); };
      anchor.post('{"id":"b","name":"echo","data":null}');
    });
  })")
                                       : QStringLiteral(R"(function () {
    return new Promise(function (resolve) { anchor.echo('{"function":"echo"}', function () { resolve(); }); });
  })");
    // The channel may come up after the load.
    const QString script
        = QStringLiteral("(function start() { if (!window.anchor) { setTimeout(start, 10); return; } %1 })();")
              .arg(timingLoop(once, QStringLiteral("function (ms) { anchor.report(ms); }"), rounds));
    QMetaObject::invokeMethod(anchor.view.get(), "runJavaScript", Q_ARG(QString, script));
    if (!waitUntil([&] { return anchor.object.result >= 0; }, kMeasureTimeoutMs))
        return -1;
    return anchor.object.result;
}

struct Figures
{
    std::vector<double> channel, script, echo, count, tab;
};

} // namespace

int main(int argc, char **argv)
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : kDefaultRounds;
    const int passes = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : kDefaultPasses;

    MessageFixture f;
    for (int i = 0; i < kStoredBooks; ++i)
        f.storeBook(QString::number(5000 + i));
    if (!f.start()) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }
    std::unique_ptr<Anchor> anchor = startAnchor(f);
    if (!anchor) {
        std::fprintf(stderr, "the anchor page did not load\n");
        return 1;
    }

    Figures figures;
    for (int pass = 0; pass < passes; ++pass) {
        figures.channel.push_back(measureAnchor(*anchor, false, rounds));
        figures.script.push_back(measureAnchor(*anchor, true, rounds));
        figures.count.push_back(measure(f, QStringLiteral("getBookDownloadCount"), rounds));
        figures.tab.push_back(measure(f, QStringLiteral("getFirstOpenTab"), rounds));
        EchoHandler handler(*f.controller);
        f.controller->attachHandler(&handler);
        figures.echo.push_back(measure(f, QStringLiteral("echo"), rounds));
    }
    for (const std::vector<double> *values :
         {&figures.channel, &figures.script, &figures.echo, &figures.count, &figures.tab}) {
        if (std::any_of(values->begin(), values->end(), [](double value) { return value < 0; })) {
            std::fprintf(stderr, "a measurement did not finish\n");
            return 1;
        }
    }
    const double channel = median(figures.channel);
    const double bare = median(figures.script);
    const double echo = median(figures.echo);
    const double count = median(figures.count);
    const double tab = median(figures.tab);
    std::printf("round trip, median of %d passes of %d rounds:\n", passes, rounds);
    std::printf("  bare channel, slot's return value      %.3f ms\n", channel);
    std::printf("  bare channel, slot runs callAppCallback %.3f ms\n", bare);
    std::printf("  client, echo handler                   %.3f ms  (%.2fx bare)\n", echo, echo / bare);
    std::printf("  client, getBookDownloadCount, %d books %.3f ms  (%.2fx bare)\n", kStoredBooks, count, count / bare);
    std::printf("  client, getFirstOpenTab                %.3f ms  (%.2fx bare)\n", tab, tab / bare);
    const double worst = std::max(count, tab);
    std::printf("worst %.3f ms (target <= %.1f ms): %s; %.2fx the bare runJavaScript answer\n", worst, kTargetMs,
                worst <= kTargetMs ? "met" : "missed", worst / bare);
    return 0;
}

#include "bench_web_messages.moc"
