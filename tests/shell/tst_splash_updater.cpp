// The appcast updater against the fake install host: what it reports, what it downloads, and
// what it refuses (another host, plain http where the host is https, a redirect away, a size
// that is not the declared one); then the splash screen's answer when the update fails.

#include "design/modal/dialog_presenter.h"
#include "platform/updater/appcast_updater.h"
#include "shell/splash/splash_sequence.h"
#include "shell/state/app_flags.h"
#include "shell/window/close_sequence.h"
#include "support/fake_service.h"
#include "support/fake_update_feed.h"
#include "support/manual_clock.h"
#include "support/scripted_dialog_presenter.h"
#include "support/test_env.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;

namespace {

// 23 characters repeated 200 times make 4600 bytes. The accepted row declares exactly that length
// in the feed.
const QByteArray kPackage = QByteArray("tindral update package ").repeated(200);
constexpr auto kPackagePath = "/tindral/tindral-9.0.0.zip";

// One value per row. Except for httpForHttps and declined, each value changes what the fake hosts
// serve. httpForHttps changes the origin the updater is given, and declined changes the answer to
// the offer.
enum class Setup { accepted, wrongLength, otherHost, httpForHttps, redirectAway, declined, feed404, nothingNewer };

// What the updater reported during one run. The callbacks capture it by reference and fill it
// while the event loop turns, so it is read only after the wait for the events has ended.
struct UpdaterRun
{
    QStringList events;
    int offers = 0;
    QStringList downloadedPaths;
    QList<int> percents;
};

} // namespace

// QTest moves column values through the meta-type system. The macro specialises a template of the
// global namespace, so it stands outside the anonymous one.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(tindral::design::ModalResult)

class TestSplashUpdater : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the whole event list in order and says whether the package ends up on disk.
    // Where update-available is present, the feed was read and its item got as far as the offer.
    // Where it is absent, the check ended before that.
    void updaterAgainstTheInstallHost_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("saved");
        const QString checking = u"checking-for-update"_s;
        const QString available = u"update-available"_s;
        QTest::newRow("accepted") << Setup::accepted
                                  << QStringList{checking, available, u"update-downloaded"_s,
                                                 u"before-quit-for-update"_s}
                                  << true;
        QTest::newRow("wrong length") << Setup::wrongLength << QStringList{checking, available, u"error"_s} << false;
        QTest::newRow("other host") << Setup::otherHost << QStringList{checking, available, u"error"_s} << false;
        // The error follows the check directly. The scheme is refused before any update is
        // announced, unlike the other host, which is refused only after update-available.
        QTest::newRow("http for an https install host")
            << Setup::httpForHttps << QStringList{checking, u"error"_s} << false;
        QTest::newRow("redirect to another host")
            << Setup::redirectAway << QStringList{checking, available, u"error"_s} << false;
        // A declined offer ends in the error event too, so the event list alone does not tell it
        // from a failed download. The request check at the end of the test does that.
        QTest::newRow("declined") << Setup::declined << QStringList{checking, available, u"error"_s} << false;
        QTest::newRow("feed 404") << Setup::feed404 << QStringList{checking, u"error"_s} << false;
        QTest::newRow("nothing newer") << Setup::nothingNewer << QStringList{checking, u"update-not-available"_s}
                                       << false;
    }

    void updaterAgainstTheInstallHost()
    {
        QFETCH(Setup, setup);
        QFETCH(QStringList, events);
        QFETCH(bool, saved);

        FakeService service;
        const QString install = service.baseUrl(FakeHost::install);
        QString packageUrl = install + QLatin1String(kPackagePath);
        qint64 length = kPackage.size();
        QString version = u"9.0.0"_s;
        // The feed now declares 4601 bytes while the host still serves 4600, so the mismatch can
        // show only once the package has been fetched or its size announced.
        if (setup == Setup::wrongLength)
            length += 1;
        if (setup == Setup::otherHost)
            packageUrl = service.baseUrl(FakeHost::web) + QLatin1String(kPackagePath);
        // The same version as the installed 1.0.0. The other item in the feed is 0.5.0, so neither
        // is higher and the check has to end without an offer.
        if (setup == Setup::nothingNewer)
            version = u"1.0.0"_s;
        // Without the 404 the feed lists two items, the second older than the installed version.
        // The updater has to pick by version, and the offer callback checks which one it picked.
        if (setup == Setup::feed404)
            service.on(FakeHost::install, "GET", u"/tindral/appcast.xml"_s, FakeReply::empty(404));
        else
            serveUpdateFeed(service, {{version, packageUrl, length}, {u"0.5.0"_s, packageUrl, length}});
        // The address in the feed stays on the install host, so the item passes the host check and
        // is offered. Only the answer to the package request points elsewhere.
        if (setup == Setup::redirectAway) {
            FakeReply away = FakeReply::empty(302);
            away.headers.append({"Location", (service.baseUrl(FakeHost::web) + QLatin1String(kPackagePath)).toUtf8()});
            service.on(FakeHost::install, "GET", QLatin1String(kPackagePath), away);
        } else {
            service.on(FakeHost::install, "GET", QLatin1String(kPackagePath), FakeReply::text(kPackage));
        }
        // The other host serves the very same bytes in every row. An updater that followed the
        // wrong address would therefore succeed there and be caught by the events, the saved file
        // and the recorded requests.
        service.on(FakeHost::web, "GET", QLatin1String(kPackagePath), FakeReply::text(kPackage));

        QTemporaryDir downloads;
        platform::UpdateOrigin origin{QUrl(install), true};
        // Same port, but the origin now says https while the feed and the package are still
        // addressed with the fake's own base URL. The scheme is what this row puts to the test.
        if (setup == Setup::httpForHttps)
            origin = {QUrl(u"https://127.0.0.1:%1"_s.arg(service.port(FakeHost::install))), false};
        platform::AppcastUpdater updater(u"1.0.0"_s, origin, downloads.path());
        UpdaterRun run;
        QObject::connect(&updater, &platform::Updater::event,
                         [&run](const platform::UpdaterEvent &e) { run.events.append(e.type); });
        // The item is taken by value because this is a coroutine: its parameters are kept in the
        // frame, while a reference could outlive what it points to. An item of the wrong version
        // is answered with false, which then ends in error and fails the accepted row.
        updater.setOffer([&run, setup](platform::AppcastItem item) -> QCoro::Task<bool> {
            ++run.offers;
            // The newest item above the installed version, with its enclosure.
            if (item.version != u"9.0.0"_s)
                co_return false;
            co_return setup != Setup::declined;
        });
        updater.setDownloaded([&run](QString path) -> QCoro::Task<void> {
            run.downloadedPaths.append(path);
            co_return;
        });
        updater.setProgress([&run](int percent) { run.percents.append(percent); });
        // The callbacks, the signal connection and the feed address are all in place before the
        // check starts, so no early event is lost.
        updater.setFeedUrl(QUrl(install + u"/tindral/appcast.xml"_s));

        updater.checkForUpdates(false);
        // The size test comes first, so last() is never called on an empty list. Waiting past
        // update-available matters when a row expects two events: checking and available would
        // already be two, with the outcome still to come.
        QTRY_VERIFY_WITH_TIMEOUT(run.events.size() >= events.size() && run.events.last() != u"update-available"_s,
                                 10000);
        // The wait accepts more events than expected. Comparing the whole list catches an extra
        // one or a wrong order.
        QCOMPARE(run.events, events);

        // The file is expected under the last part of the package address.
        const QString target = downloads.filePath(u"tindral-9.0.0.zip"_s);
        QCOMPARE(QFileInfo::exists(target), saved);
        // Nothing half-written is left beside it.
        const QStringList left = QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        // Hidden files are listed as well, so a partial download kept under a dot name would fail
        // the row.
        QCOMPARE(left, saved ? QStringList{u"tindral-9.0.0.zip"_s} : QStringList{});
        if (saved) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), kPackage);
            // One entry exactly: the downloaded callback ran once, and with the final path.
            QCOMPARE(run.downloadedPaths, QStringList{target});
            QCOMPARE(run.percents.last(), 100);
        }
        // Nothing ever goes to another host, nor the package out after a refusal.
        QVERIFY(service.requests(FakeHost::web, QLatin1String(kPackagePath)).isEmpty());
        // In these two rows even the install host must not be asked for the package. The redirect
        // row is left out because its 302 is the answer to just such a request.
        if (setup == Setup::declined || setup == Setup::httpForHttps)
            QVERIFY(service.requests(FakeHost::install, QLatin1String(kPackagePath)).isEmpty());
    }

    // A failed update leaves the member a choice on the splash screen: trying again checks the
    // feed again; quitting takes the window's close path.
    void failedUpdateOnTheSplash_data()
    {
        QTest::addColumn<design::ModalResult>("answer");
        // The start makes one feed request and a confirmed answer leads to one more, so 2 stands
        // for a retry that really went back to the host and not to a remembered result.
        QTest::addColumn<int>("feedRequests");
        QTest::addColumn<bool>("closes");
        QTest::newRow("try again") << design::ModalResult::confirmed << 2 << false;
        QTest::newRow("quit") << design::ModalResult::cancelled << 1 << true;
    }

    void failedUpdateOnTheSplash()
    {
        QFETCH(design::ModalResult, answer);
        QFETCH(int, feedRequests);
        QFETCH(bool, closes);

        TempAppDir dir;
        FakeService service;
        service.on(FakeHost::install, "GET", u"/tindral/appcast.xml"_s, FakeReply::empty(404));
        const QString install = service.baseUrl(FakeHost::install);
        QTemporaryDir downloads;
        Container container;
        // The updater is registered before the sequence is built, so the splash finds this one,
        // pointed at the fake host, in the container. The container takes ownership.
        container.put<platform::Updater>(std::make_unique<platform::AppcastUpdater>(
            u"1.0.0"_s, platform::UpdateOrigin{QUrl(install), true}, downloads.path()));
        ScriptedDialogPresenter dialogs;
        // One answer is scripted, for the first dialog. In the retry row the test ends once the
        // second dialog has been asked for.
        dialogs.textAnswers.push_back(answer);
        container.registerRef<design::DialogPresenter>(dialogs);
        QWindow window;
        window.show();
        auto &close = container.read<shell::CloseSequence>();
        close.watch(&window);
        // The spy is attached before the sequence starts, so a close that finishes early is still
        // counted.
        QSignalSpy closed(&close, &shell::CloseSequence::finished);

        ManualClock clock;
        // The environment of a start that requires 9.0.0 from the install host.
        class RequiresUpdate final : public shell::SplashEnvironment
        {
        public:
            explicit RequiresUpdate(QString host)
                : m_host(std::move(host))
            {
            }
            std::optional<QString> lastVersion() const override { return appVersion(); }
            QString appVersion() const override { return u"1.0.0"_s; }
            std::optional<QString> readerInstallVersion() const override { return appVersion(); }
            void setReaderInstallVersion(const QString &) override { }
            void setShowStoryBubble(bool) override { }
            bool hasSession() const override { return false; }
            // The coroutine steps of this environment finish without suspending. What the test has
            // to wait for is the clock, the feed request and the dialog.
            QCoro::Task<void> clearWebKitCache() override { co_return; }
            void cleanupLogFiles() override { }
            QCoro::Task<NetworkState> initNetworkState() override { co_return NetworkState::connected; }
            QCoro::Task<std::optional<QString>> initializeProxy() override { co_return std::nullopt; }
            // 9.0.0 against the app version 1.0.0 is what sends this start to the updater.
            QCoro::Task<std::optional<QString>> minMacVersion() override { co_return u"9.0.0"_s; }
            QString installHost() const override { return m_host; }
            QCoro::Task<void> initializeMainWebview() override { co_return; }
            QCoro::Task<void> installReaders() override { co_return; }
            QCoro::Task<void> downloadViewerZip() override { co_return; }
            QCoro::Task<bool> installVoices() override { co_return true; }
            QCoro::Task<bool> hasConnection() override { co_return true; }
            QCoro::Task<void> downloadJsFiles() override { co_return; }
            QCoro::Task<void> downloadComicJsFiles() override { co_return; }
            QCoro::Task<void> login() override { co_return; }

        private:
            QString m_host;
        };
        // The sequence's delays go through the manual clock, so they pass only when the test
        // advances it.
        shell::SplashSequence sequence(container, std::make_unique<RequiresUpdate>(install),
                                       [&clock](std::chrono::milliseconds d) { return clock.wait(d); });
        sequence.start();
        // The clock is moved only once the sequence is waiting on it. Advanced earlier, it would
        // have no wait to release and the test would stand still.
        QTRY_COMPARE_WITH_TIMEOUT(clock.waiting(), 1, 10000);
        clock.advance(std::chrono::seconds(1));

        QTRY_COMPARE_WITH_TIMEOUT(dialogs.textModals.size(), 1, 10000);
        // The retry goes through the same delay before it fails again, so the clock has to be
        // moved a second time.
        if (answer == design::ModalResult::confirmed) {
            QTRY_COMPARE_WITH_TIMEOUT(clock.waiting(), 1, 10000);
            clock.advance(std::chrono::seconds(1));
            // The second failure offers the choice again.
            QTRY_COMPARE_WITH_TIMEOUT(dialogs.textModals.size(), 2, 10000);
        }
        QCOMPARE(service.requests(FakeHost::install, u"/tindral/appcast.xml"_s).size(), feedRequests);
        // Closing finishes some turns of the event loop later, so it is polled for. After a retry
        // no close may even have begun.
        if (closes)
            QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 10000);
        else
            QVERIFY(closed.isEmpty() && !close.isRunning());
        // In both rows the failed update leaves initialization incomplete: neither quitting nor
        // trying again may mark it as done.
        QVERIFY(!container.read<shell::InitializationState>().value());
    }
};

QTEST_MAIN(TestSplashUpdater)

#include "tst_splash_updater.moc"
