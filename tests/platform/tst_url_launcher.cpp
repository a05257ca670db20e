// The URL launcher hands only http and https addresses to the desktop's opener; every other
// scheme (local files, scripts, other programs' schemes, the client's own) stays in.

#include "platform/url_launcher.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QTest>

using namespace tindral::platform;
using namespace Qt::StringLiterals;

// Stands in for the desktop's opener: records what would have been opened.
class OpenerRecorder : public QObject
{
    Q_OBJECT
public:
    // In the order received; each row clears it first, because one recorder serves the whole test
    // run.
    QList<QUrl> opened;
public Q_SLOTS:
    // Qt calls this by its name, given as text in initTestCase(), so it must remain a slot taking
    // one QUrl. Renaming it alone would still compile, but nothing would be recorded.
    void showUrl(const QUrl &url) { opened.append(url); }
};

class TestUrlLauncher : public QObject
{
    Q_OBJECT

private:
    OpenerRecorder m_recorder;

private Q_SLOTS:
    void initTestCase()
    {
        // The schemes that must be refused are registered too: if the launcher let one through, it
        // would land in the recorder and fail the row instead of starting a program on the
        // desktop.
        for (const QString &scheme : {u"http"_s, u"https"_s, u"file"_s, u"javascript"_s, u"tindralpcviewer"_s,
                                      u"mailto"_s, u"ftp"_s, u"smb"_s, u"data"_s})
            QDesktopServices::setUrlHandler(scheme, &m_recorder, "showUrl");
    }

    void cleanupTestCase()
    {
        // Must list the same schemes as initTestCase(), so that no handler still refers to
        // m_recorder once it is gone.
        for (const QString &scheme : {u"http"_s, u"https"_s, u"file"_s, u"javascript"_s, u"tindralpcviewer"_s,
                                      u"mailto"_s, u"ftp"_s, u"smb"_s, u"data"_s})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    void opensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("http") << u"http://web.example.test/v3/logout/?uid=QUJD"_s << true;
        QTest::newRow("https") << u"https://web.example.test/page"_s << true;
        // QUrl lower-cases the scheme while parsing, so this counts as https.
        QTest::newRow("https, upper-case scheme") << u"HTTPS://web.example.test/page"_s << true;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("file with host") << u"file://localhost/etc/passwd"_s << false;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
        QTest::newRow("the client's own scheme") << u"tindralpcviewer://login/eA=="_s << false;
        QTest::newRow("mailto") << u"mailto:someone@example.test"_s << false;
        QTest::newRow("ftp") << u"ftp://files.example.test/a"_s << false;
        QTest::newRow("smb") << u"smb://share.example.test/a"_s << false;
        QTest::newRow("data") << u"data:text/html,<b>x</b>"_s << false;
        // The right scheme isn't enough: without a host the address is refused.
        QTest::newRow("http without a host") << u"http:///etc/passwd"_s << false;
        QTest::newRow("relative") << u"/v3/page"_s << false;
    }

    void opensOnlyWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        m_recorder.opened.clear();
        DesktopUrlLauncher launcher;
        const QUrl url(address);

        // The check, the launcher's return value and what reached the opener must agree; comparing
        // the whole list also catches an address opened twice.
        QCOMPARE(isBrowsableUrl(url), opened);
        QCOMPARE(launcher.open(url), opened);
        QCOMPARE(m_recorder.opened, opened ? QList<QUrl>{url} : QList<QUrl>{});
    }
};

// QDesktopServices belongs to Qt GUI, so this test runs on a QGuiApplication rather than the
// guiless main.
QTEST_MAIN(TestUrlLauncher)
#include "tst_url_launcher.moc"
