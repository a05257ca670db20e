#pragma once

// The readers the build assembles, run for real: a viewer harness whose reader folders hold the
// built readers, what the reader page sends (named and web messages, in order), clicks on the
// page's own controls as mouse input, and screenshots into the build folder.

#include "support/await_task.h"
#include "support/fake_install_host.h"
#include "support/viewer_window_fixture.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <memory>

namespace tindral::test {

inline constexpr int kReaderTimeoutMs = 20000;

// Selects the first nine letters of the shown chapter's first paragraph, as a member's drag would.
inline constexpr auto kSelectInChapter = R"JS((function () {
  var frame = document.querySelector('#content iframe');
  var doc = frame && frame.contentDocument;
  var paragraph = doc && doc.querySelector('p');
  if (!paragraph) return false;
  var range = doc.createRange();
  range.setStart(paragraph.firstChild, 0);
  range.setEnd(paragraph.firstChild, 9);
  doc.getSelection().removeAllRanges();
  doc.getSelection().addRange(range);
  return true;
})())JS";
// The menu a selection opens (highlight colours, memo).
inline constexpr auto kSelectionMenuOpen = "document.getElementById('selection-menu').classList.contains('open')";

// Copies the built reader folders over the harness's stand-in pages.
inline void installBuiltReaders(const QString &appDir)
{
    for (const char *name : {"epub_reader", "pspdf_reader", "spinoff_reader", "story_reader", "webtoon_reader"}) {
        const QString from = builtReadersFolder() + QLatin1Char('/') + QLatin1String(name);
        const QString to = appDir + QLatin1Char('/') + QLatin1String(name);
        QVERIFY2(QFileInfo(from + QStringLiteral("/index.html")).isFile(), qPrintable(from));
        QDir(to).removeRecursively();
        QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString target = to + file.mid(from.size());
            QDir().mkpath(QFileInfo(target).path());
            QVERIFY2(QFile::copy(file, target), qPrintable(target));
        }
    }
}

// One message from the page; an object body posted as JSON text is decoded.
struct SentMessage
{
    QString name;
    QJsonValue body;
    [[nodiscard]] QJsonObject object() const
    {
        if (body.isObject())
            return body.toObject();
        return QJsonDocument::fromJson(body.toString().toUtf8()).object();
    }
};

// The docent view is asked for twice: while the window is created, before anything is loaded,
// and after the reader's address is loaded. Instead of the client's fixed wait, the first call
// goes on at once and the second waits until the reader has said it is ready.
inline QCoro::Task<void> waitForReaderReady(std::shared_ptr<const QList<SentMessage>> sent,
                                            std::shared_ptr<viewer::ViewerWebViewStateNotifier *> viewers)
{
    using namespace std::chrono_literals;
    const viewer::ViewerWebViewStateNotifier *holder = *viewers;
    if (!holder || !holder->window() || holder->window()->currentUrl().isEmpty())
        co_return;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kReaderTimeoutMs) {
        for (const SentMessage &message : *sent) {
            if (message.name == u"ready")
                co_return;
        }
        co_await QCoro::sleepFor(50ms);
    }
}

class ReaderRun
{
public:
    ReaderRun()
        : h(options(sent, viewersRef))
    {
        *viewersRef = h.viewers;
        installBuiltReaders(h.appDir.path());
        QObject::connect(h.viewers, &viewer::ViewerWebViewStateNotifier::windowChanged, h.viewers, [this] {
            viewer::ViewerWindow *window = h.viewers->window();
            if (!window)
                return;
            QObject::connect(window, &viewer::ViewerWindow::namedMessage, window,
                             [this](const QString &name, const QJsonValue &body) {
                                 sent->append({name, body});
                             });
            QObject::connect(window, &viewer::ViewerWindow::webMessage, window, [this](const QString &text) {
                const QJsonArray message = QJsonDocument::fromJson(text.toUtf8()).array();
                sent->append({message.at(0).toString(), message.at(1)});
            });
        });
    }

    ~ReaderRun()
    {
        if (h.viewers->window())
            awaitTask(h.viewers->closeViewer());
        *viewersRef = nullptr;
    }

    [[nodiscard]] QString booksFolder(const QString &typeFolder, const QString &id) const
    {
        return h.appDir.path() + QStringLiteral("/books/") + typeFolder + QLatin1Char('/') + id;
    }

    // The first message named `name` at or after `from` that `accept` takes, waiting for it.
    std::optional<SentMessage> waitFor(const QString &name, qsizetype from = 0,
                                       const std::function<bool(const QJsonObject &)> &accept = {},
                                       int timeoutMs = kReaderTimeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            for (qsizetype i = from; i < sent->size(); ++i) {
                const SentMessage &message = sent->at(i);
                if (message.name == name && (!accept || accept(message.object())))
                    return message;
            }
            if (timer.elapsed() > timeoutMs)
                return std::nullopt;
            QTest::qWait(20);
        }
    }

    [[nodiscard]] QStringList names() const
    {
        QStringList list;
        for (const SentMessage &message : *sent)
            list.append(message.name);
        return list;
    }

    [[nodiscard]] qsizetype count() const { return sent->size(); }

    // Waits until the script's value is true.
    bool waitUntil(const QString &script, int timeoutMs = kReaderTimeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (h.run(script).toBool())
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    // A mouse click in the middle of the page element with that id (a plain identifier), as the
    // member would click it.
    bool click(const QString &elementId)
    {
        const QString script = QStringLiteral("(function () { var e = document.getElementById('%1');"
                                              " if (!e || e.hidden || e.disabled) return null;"
                                              " var r = e.getBoundingClientRect();"
                                              " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                                   .arg(elementId);
        viewer::ViewerWindow *window = h.viewers->window();
        if (!window)
            return false;
        QQuickWindow *native = window->window();
        // A busy renderer can still lay the page out at the window's first size after a resize;
        // the element's place is asked again until it lies inside the window as it is now.
        QPoint at;
        const bool inside = QTest::qWaitFor(
            [&] {
                const QVariantList point = h.run(script).toList();
                if (point.size() != 2)
                    return false;
                at = QPoint(qRound(point.at(0).toDouble()), qRound(point.at(1).toDouble()));
                return QRect(QPoint(), native->size()).contains(at);
            },
            kReaderTimeoutMs);
        if (!inside)
            return false;
        QTest::mouseMove(native, at);
        QTest::mouseClick(native, Qt::LeftButton, Qt::NoModifier, at);
        return true;
    }

    // The window as drawn, saved as <build>/screenshots/<name>.png.
    QImage screenshot(const QString &name)
    {
        viewer::ViewerWindow *window = h.viewers->window();
        if (!window)
            return {};
        QTest::qWait(300);
        const QImage image = window->window()->grabWindow();
        const QString folder = QDir(builtReadersFolder() + QStringLiteral("/../screenshots")).absolutePath();
        QDir().mkpath(folder);
        image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        return image;
    }

    // Before the harness: its holder's options refer to them.
    std::shared_ptr<QList<SentMessage>> sent = std::make_shared<QList<SentMessage>>();
    std::shared_ptr<viewer::ViewerWebViewStateNotifier *> viewersRef
        = std::make_shared<viewer::ViewerWebViewStateNotifier *>(nullptr);
    ViewerHarness h;

private:
    static viewer::ViewerWebViewStateNotifier::Options
    options(const std::shared_ptr<QList<SentMessage>> &sent,
            const std::shared_ptr<viewer::ViewerWebViewStateNotifier *> &viewers)
    {
        viewer::ViewerWebViewStateNotifier::Options options;
        options.delay = [sent, viewers](std::chrono::milliseconds) { return waitForReaderReady(sent, viewers); };
        return options;
    }
};

} // namespace tindral::test
