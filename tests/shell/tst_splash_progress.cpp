/*
 * Checks the two states behind the splash screen's progress: the update step with its texts, and
 * the download percentage. Both announce a change only when the stored value really differs, which
 * the tests count with signal spies connected before the writes.
 */
#include "shell/state/splash_progress.h"

#include <QSignalSpy>
#include <QTest>

using namespace tindral;
using namespace tindral::shell;

class TestSplashProgress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsIdleWithoutPercentage()
    {
        Container container;
        const AppUpdateStatusState &status = container.read<AppUpdateStatusState>();
        QCOMPARE(status.value(), AppUpdateStatus::idle);
        QCOMPARE(status.stepText(), QStringLiteral("앱을 초기화 하는 중입니다. [1/10]"));
        QVERIFY(!status.isDownloadStep());
        QCOMPARE(container.read<FileDownloadPercentState>().value(), 0);
    }

    void statusWritesNotifyWatchers()
    {
        Container container;
        AppUpdateStatusState &status = container.read<AppUpdateStatusState>();
        QSignalSpy spy(&status, &AppUpdateStatusState::changed);
        status.setValue(AppUpdateStatus::pdfReaderDownload);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(status.message(), QStringLiteral("PDF 리더 다운로드 중..."));
        QVERIFY(status.isDownloadStep());
        // Writing the same step again emits nothing, so the count stays at 1.
        status.setValue(AppUpdateStatus::pdfReaderDownload);
        QCOMPARE(spy.count(), 1);
    }

    // A percentage stays until the next writer replaces it; it never leaves 0–100.
    void percentWrites_data()
    {
        QTest::addColumn<QList<int>>("writes");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("notifications");
        // Two different values in a row, so the last one stands and both are announced.
        QTest::newRow("kept after one reader") << QList<int>{10, 55} << 55 << 2;
        QTest::newRow("same value once") << QList<int>{40, 40} << 40 << 1;
        // 250 is cut to 100 before it is stored, and the step from 0 to 100 is one change.
        QTest::newRow("above the top") << QList<int>{250} << 100 << 1;
        // 30 is the first change; -100 is raised to 0, which differs from 30 and is the second.
        QTest::newRow("error fraction below zero") << QList<int>{30, -100} << 0 << 2;
    }
    void percentWrites()
    {
        QFETCH(QList<int>, writes);
        QFETCH(int, value);
        QFETCH(int, notifications);
        // A fresh object for each row, so every count starts from a percentage of 0.
        FileDownloadPercentState percent;
        QSignalSpy spy(&percent, &FileDownloadPercentState::changed);
        for (int write : writes)
            percent.setValue(write);
        QCOMPARE(percent.value(), value);
        QCOMPARE(spy.count(), notifications);
    }
};

// No window is needed, so the test runs with a core application only.
QTEST_GUILESS_MAIN(TestSplashProgress)
#include "tst_splash_progress.moc"
