#pragma once

// A viewer client wired as the running client is (registerViewer), with a recording browser
// opener and one 1920 × 1080 display, plus what the listener tests need: posting on the page's two
// channels, waiting until everything posted before has been handled, and reading rows back from
// the database file past the holder.

#include "platform/url_launcher.h"
#include "service/json/literal.h"
#include "shell/window/display_size_notifier.h"
#include "storage/sqlite/sqlite_db.h"
#include "support/recording_launcher.h"
#include "support/test_env.h"
#include "support/viewer_window_fixture.h"
#include "viewer/listener/viewer_web_view_listener_util.h"
#include "viewer/viewer_registration.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace tindral::test {

class ListenerHarness
{
public:
    // `prepare` puts a test's own parts into the container before the viewer is registered.
    explicit ListenerHarness(const std::function<void(Container &)> &prepare = {})
    {
        h.container.registerRef<platform::UrlLauncher>(launcher);
        h.container.put(std::make_unique<shell::DisplaySizeNotifier>([] { return QList<QRect>{{0, 0, 1920, 1080}}; }));
        if (prepare)
            prepare(h.container);
        viewer::registerViewer(h.container);
    }

    // Opens the item and waits until its reader page is up; false when it did not come up.
    [[nodiscard]] bool openBook(const QString &bookId, const QString &location = QString())
    {
        awaitTask(h.viewers->openBookViewer(bookId, location, h.host));
        return h.waitForReader() != nullptr;
    }
    [[nodiscard]] bool openEpisode(const QString &uuid)
    {
        awaitTask(h.viewers->openEpisodeViewer(uuid, QString(), h.host));
        return h.waitForReader() != nullptr;
    }

    // A named interface's post; `body` is a script expression.
    void postNamed(const QString &name, const QString &body)
    {
        h.run(QStringLiteral("window.webkit.messageHandlers[%1].postMessage(%2);").arg(json::literal(name), body));
    }
    // A named interface's post of text (as the readers send their JSON bodies).
    void postNamedText(const QString &name, const QString &text) { postNamed(name, json::literal(text)); }
    // A web message, as the exact text given.
    void postWeb(const QString &text)
    {
        h.run(QStringLiteral("window.chrome.webview.postMessage(%1);").arg(json::literal(text)));
    }

    // Returns once every message posted before has been handled: a request with a reply, posted
    // last on the same channel, has its reply back.
    [[nodiscard]] bool handled()
    {
        const int before = h.run(QStringLiteral("window.__replies.length")).toInt();
        postWeb(QStringLiteral(R"(["getPath", null])"));
        for (int i = 0; i < 100; ++i) {
            if (h.run(QStringLiteral("window.__replies.length")).toInt() > before)
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    [[nodiscard]] viewer::ViewerWebviewListenerUtil *listener() const
    {
        const std::shared_ptr<viewer::ViewerWindowContext> context = h.viewers->context();
        return context ? dynamic_cast<viewer::ViewerWebviewListenerUtil *>(context->listener.get()) : nullptr;
    }

    // One value read straight from the database file: NULL, a number or 'text'; "(no row)".
    [[nodiscard]] QString sql(const QString &query)
    {
        auto select = h.db().database().connection().prepare(query);
        if (!select->step())
            return QStringLiteral("(no row)");
        const sqlite::Value value = select->value(0);
        if (std::holds_alternative<std::monostate>(value))
            return QStringLiteral("NULL");
        if (const auto *number = std::get_if<qint64>(&value))
            return QString::number(*number);
        if (const auto *real = std::get_if<double>(&value))
            return QString::number(*real, 'g', 17);
        return QLatin1Char('\'') + std::get<QString>(value) + QLatin1Char('\'');
    }

    // The info lines naming a rejected or dropped message.
    [[nodiscard]] QStringList rejectionLines() const
    {
        QStringList found;
        for (const QString &line : console.lines()) {
            if (line.contains(QStringLiteral("Reader message rejected: "))
                || line.contains(QStringLiteral("Reader web message dropped: ")))
                found.append(line);
        }
        return found;
    }

    // Declared before the client: its container refers to them until it goes.
    ConsoleCapture console;
    RecordingLauncher launcher;
    ViewerHarness h;
};

} // namespace tindral::test
