// Script channel round trips in a real offscreen main web view against the fake web host, timed
// by the page itself (post → callAppCallback seen): getBookDownloadCount and getFirstOpenTab with
// 50 stored books, against an echo handler on the same channel and view that replies at once
// (the channel's own cost). Prints both and the ratio (target: at most 2 times).
//
//   bench_web_messages [round trips per function]

#include "../tests/ui/web_message_fixture.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Tindral_UiPlugin)

using namespace tindral;
using namespace tindral::test;

namespace {

constexpr int kDefaultRounds = 200;
constexpr int kStoredBooks = 50;
constexpr double kTarget = 2.0;

// Replies to every message at once with its own name: the channel and the reply path, nothing else.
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

// Milliseconds per round trip of `function`, as the page measured them.
double measure(MessageFixture &f, const QString &function, int rounds)
{
    const qsizetype before = pageEvents(f.service, QStringLiteral("bench")).size();
    const QString script = QStringLiteral(R"((async function () {
  function once(name) {
    return new Promise(function (resolve) {
      var previous = window.callAppCallback;
      window.callAppCallback = function () { window.callAppCallback = previous; resolve(); };
      tindralChannel.postMessage(JSON.stringify({function: name, parameter: {id: 'b'}}));
    });
  }
  for (var i = 0; i < 10; i++) await once(%1);
  var start = performance.now();
  for (var j = 0; j < %2; j++) await once(%1);
  pagora.report('bench', (performance.now() - start) / %2);
})())")
                               .arg(json::literal(function), QString::number(rounds));
    awaitTask(f.controller->runJavaScript(script));
    if (!QTest::qWaitFor([&] { return pageEvents(f.service, QStringLiteral("bench")).size() > before; }, 120000))
        return -1;
    return pageEvents(f.service, QStringLiteral("bench")).last().toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : kDefaultRounds;

    MessageFixture f;
    for (int i = 0; i < kStoredBooks; ++i)
        f.storeBook(QString::number(5000 + i));
    if (!f.start()) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }
    const double count = measure(f, QStringLiteral("getBookDownloadCount"), rounds);
    const double tab = measure(f, QStringLiteral("getFirstOpenTab"), rounds);
    double echo = 0;
    {
        EchoHandler handler(*f.controller);
        f.controller->attachHandler(&handler);
        echo = measure(f, QStringLiteral("echo"), rounds);
    }
    if (count < 0 || tab < 0 || echo <= 0) {
        std::fprintf(stderr, "a measurement did not finish\n");
        return 1;
    }
    std::printf("round trip, %d books, %d rounds each:\n", kStoredBooks, rounds);
    std::printf("  getBookDownloadCount %.3f ms  (%.2fx echo)\n", count, count / echo);
    std::printf("  getFirstOpenTab      %.3f ms  (%.2fx echo)\n", tab, tab / echo);
    std::printf("  echo handler         %.3f ms\n", echo);
    const double worst = std::max(count, tab) / echo;
    std::printf("ratio %.2f (target <= %.1f): %s\n", worst, kTarget, worst <= kTarget ? "met" : "missed");
    return 0;
}
