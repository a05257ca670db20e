// The script channel's view of the viewer over a real viewer window (offscreen web engine, local
// content server, fake service): open or not, the open item, its text form, and the location jump
// handed to the reader page as one JSON string.
#include "support/await_task.h"
#include "support/viewer_window_fixture.h"
#include "ui/web_view/open_viewer_access.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;

class tst_open_viewer_access : public QObject
{
    Q_OBJECT
public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void readsTheOpenWindowAndJumps()
    {
        ViewerHarness h;
        const std::unique_ptr<ui::webview::OpenViewerAccess> access = ui::webview::viewerAccess(h.container);
        QVERIFY(!access->isOpen());
        QCOMPARE(access->windowText(), QStringLiteral("null"));
        awaitTask(access->display(QStringLiteral("nowhere")));

        h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        awaitTask(h.viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        QVERIFY(h.waitForReader());
        QVERIFY(access->isOpen());
        QCOMPARE(access->openId(), QStringLiteral("B1"));
        QCOMPARE(access->windowText(), QStringLiteral("ViewerWindow B1"));

        h.run(QStringLiteral("window.__shown = []; window.book = { display: l => window.__shown.push(l) };"));
        // Quotes and a backslash in the location stay data: the page gets exactly this one string.
        const QString location = QStringLiteral("epubcfi(/6/4!/4/2)'); window.__ran = 1; (\" \\");
        awaitTask(access->display(location));
        QCOMPARE(h.run(QStringLiteral("JSON.stringify(window.__shown)")).toString(),
                 QString::fromUtf8(QJsonDocument(QJsonArray{location}).toJson(QJsonDocument::Compact)));
        QVERIFY(!h.run(QStringLiteral("window.__ran === 1")).toBool());

        awaitTask(h.viewers->closeViewer());
        QVERIFY(!access->isOpen());
        QCOMPARE(access->windowText(), QStringLiteral("null"));
    }
};

QTEST_MAIN(tst_open_viewer_access)

#include "tst_open_viewer_access.moc"
