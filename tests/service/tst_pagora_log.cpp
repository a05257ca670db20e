/*
 * Checks where PagoraLog sends an entry and which old log files it deletes. Debug entries go
 * nowhere, info entries go to the console and the day's file, and errors also reach the crash
 * reporter. Each output is caught by a local object that must be created before the log call: a
 * temporary folder, a console capture or a recording reporter. Time comes from a replaced clock
 * that reads a member of the test class, so file names and time stamps are exact and a test can
 * move to another day by changing that number.
 */
#include "service/log/pagora_log.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace tindral;

namespace {
// Milliseconds, like the numbers in the log file names, whereas the test clock counts
// microseconds.
constexpr qint64 kDayMillis = 86'400'000;

// A file that cannot be opened gives an empty list, so the callers' size or content checks fail
// before any element is read.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Text that ends in a line break leaves an empty last part when split: "a\nb\n" gives three
    // parts and two lines. Empty lines elsewhere are kept.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}
} // namespace

class TestPagoraLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTime holds nothing finer than milliseconds, so the 456 microseconds are added after the
    // multiplication by 1000.
    void init()
    {
        // 2024-03-05 15:30:00.123456 local time; tests run in a fixed zone.
        m_now = QDateTime(QDate(2024, 3, 5), QTime(15, 30, 0, 123)).toMSecsSinceEpoch() * 1000 + 456;
        // The lambda reads the member at each call, so a later assignment moves the clock at once.
        // It captures this object, so it must not stay installed after the object is gone.
        PagoraLog::setClock([this] { return m_now; });
    }
    // The clock is static and would outlast the test, so an empty function takes the place of the
    // capturing one.
    void cleanup() { PagoraLog::setClock({}); }

    void timeFormat_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("expected");
        // The 40 milliseconds must appear padded as "040". With no microseconds the fraction stops
        // at three digits; with 7 it grows to six, "040007".
        const qint64 base = QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7, 40)).toMSecsSinceEpoch() * 1000;
        QTest::newRow("no microseconds") << base << "2024-03-05T09:05:07.040";
        QTest::newRow("microseconds kept") << base + 7 << "2024-03-05T09:05:07.040007";
    }
    void timeFormat()
    {
        QFETCH(qint64, micros);
        QFETCH(QString, expected);
        QCOMPARE(PagoraLog::formatLocalTime(micros), expected);
    }

    void debugWritesNothing()
    {
        test::TempAppDir dir;
        test::ConsoleCapture console;
        test::RecordingCrashReporter reporter;
        PagoraLog::debug(QStringLiteral("secret payload"));
        QVERIFY(console.lines().isEmpty());
        QVERIFY(reporter.events.isEmpty());
        // Stronger than finding no file: a debug entry may not even create the folder.
        QVERIFY(!QDir(dir.filePath(QStringLiteral("log"))).exists());
    }

    void infoGoesToConsoleAndTodaysFile()
    {
        test::TempAppDir dir;
        test::ConsoleCapture console;
        test::RecordingCrashReporter reporter;
        PagoraLog::info(QStringLiteral("hello 파고라"));

        QCOMPARE(console.lines(), QStringList{QStringLiteral("[2024-03-05T15:30:00.123456] [INFO] hello 파고라")});
        // The file is named after the local midnight that began the day, so 15:30 and any other
        // time of that day lead to the same file.
        const qint64 midnight = QDateTime(QDate(2024, 3, 5), QTime(0, 0)).toMSecsSinceEpoch();
        const QString file = dir.filePath(QStringLiteral("log/%1.txt").arg(midnight));
        // The time appears twice because the file record puts its own stamp in front of the
        // complete console line.
        QCOMPARE(readLines(file),
                 QStringList{
                     QStringLiteral("2024-03-05T15:30:00.123456: [2024-03-05T15:30:00.123456] [INFO] hello 파고라")});
        QVERIFY(reporter.events.isEmpty());
    }

    void errorReachesAllThreeOutputs()
    {
        test::TempAppDir dir;
        test::ConsoleCapture console;
        test::RecordingCrashReporter reporter;
        bool scopeRan = false;
        PagoraLog::error(QStringLiteral("x"),
                         {.error = QStringLiteral("e"),
                          .stackTrace = QStringLiteral("s"),
                          .withScope = [&](platform::CrashScope &) { scopeRan = true; }});

        // One call yields three lines in a fixed order: message, error, stack trace. Each also
        // becomes a separate record in the file.
        QCOMPARE(console.lines().size(), 3);
        QVERIFY(console.lines()[0].endsWith(QStringLiteral("[ERROR] x")));
        QCOMPARE(console.lines()[1], QStringLiteral("Error: e"));
        QCOMPARE(console.lines()[2], QStringLiteral("StackTrace: s"));

        const QStringList records = readLines(PagoraLog::getLogFile());
        QCOMPARE(records.size(), 3);
        QVERIFY(records[1].endsWith(QStringLiteral(": Error: e")));
        QVERIFY(records[2].endsWith(QStringLiteral(": StackTrace: s")));

        QCOMPARE(reporter.events.size(), 1);
        // When an error is given, its text becomes the event and the log message moves to the
        // extras. The next test covers the other case, where the message itself is the event.
        QCOMPARE(reporter.events[0].kind, test::CrashEvent::exception);
        QCOMPARE(reporter.events[0].text, QStringLiteral("e"));
        QCOMPARE(reporter.events[0].extras.value(QStringLiteral("log_message")).toString(), QStringLiteral("x"));
        QVERIFY(scopeRan);
    }

    void errorWithoutErrorObjectIsAMessageEvent()
    {
        test::TempAppDir dir;
        test::ConsoleCapture console;
        test::RecordingCrashReporter reporter;
        PagoraLog::error(QStringLiteral("plain failure"));
        QCOMPARE(reporter.events.size(), 1);
        QCOMPARE(reporter.events[0].kind, test::CrashEvent::message);
        QCOMPARE(reporter.events[0].text, QStringLiteral("plain failure"));
    }

    void entriesAfterMidnightGoToTheNewDaysFile()
    {
        test::TempAppDir dir;
        test::ConsoleCapture console;
        m_now = QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999)).toMSecsSinceEpoch() * 1000;
        PagoraLog::info(QStringLiteral("before"));
        // 1000 microseconds are one millisecond, just enough to go from 23:59:59.999 to
        // 00:00:00.000 of the next day.
        m_now += 1000;
        PagoraLog::info(QStringLiteral("after"));
        const QStringList files = QDir(dir.filePath(QStringLiteral("log"))).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 2);
    }

    void unwritableFolderLosesOnlyTheFileRecord()
    {
        test::TempAppDir dir;
        test::ConsoleCapture console;
        touch(dir.filePath(QStringLiteral("log"))); // a file where the folder should be
        PagoraLog::info(QStringLiteral("still printed"));
        QVERIFY(console.contains(QStringLiteral("[INFO] still printed")));
        // The failure is reported on the console as well, so an entry that could not be stored
        // leaves a trace.
        QVERIFY(console.contains(QStringLiteral("Failed to get log file")));
    }

    void cleanupKeepsTodayAndTwoDaysBefore()
    {
        test::TempAppDir dir;
        test::ConsoleCapture console;
        // The clock stands still, so the cleanup works from the same day as the names built here.
        const qint64 m = PagoraLog::todayMillis();
        QDir().mkpath(dir.filePath(QStringLiteral("log")));
        const QString log = dir.filePath(QStringLiteral("log"));
        struct Entry
        {
            QString name;
            bool kept;
        };
        // The limit is today's midnight minus three days, and a file exactly on it is deleted
        // while one a millisecond later stays. Names that do not yield a number are left alone,
        // whatever their age.
        const QList<Entry> entries{
            {QString::number(m) + ".txt", true},
            {QString::number(m - kDayMillis) + ".txt", true},
            {QString::number(m - 2 * kDayMillis) + ".txt", true},
            {QString::number(m - 3 * kDayMillis) + ".txt", false},
            {QString::number(m - 3 * kDayMillis + 1) + ".txt", true},
            {QString::number(m - 10 * kDayMillis) + ".txt", false},
            {QString::number(m - 10 * kDayMillis) + ".txt.txt", false}, // read as the number before both
            {"notes.txt", true},
            {QString::number(m - 10 * kDayMillis), true}, // no ".txt": not ours
        };
        for (const Entry &entry : entries)
            touch(log + "/" + entry.name);
        // A folder among the log files has to survive the cleanup.
        QDir(log).mkdir(QStringLiteral("archive"));

        PagoraLog::cleanupLogFiles();

        // Compares existence with the expected flag, so a file wrongly deleted and one wrongly
        // kept both fail, and the message names the entry.
        for (const Entry &entry : entries)
            QVERIFY2(QFile::exists(log + "/" + entry.name) == entry.kept, qPrintable(entry.name));
        QVERIFY(QDir(log + "/archive").exists());
    }

    void cleanupWithoutFolderReportsAndChangesNothing()
    {
        test::TempAppDir dir;
        test::ConsoleCapture console;
        // With no folder to list, the cleanup reports the failure on the console and does not
        // create one.
        PagoraLog::cleanupLogFiles();
        QVERIFY(console.contains(QStringLiteral("Failed to cleanup log files")));
        QVERIFY(!QDir(dir.filePath(QStringLiteral("log"))).exists());
    }

private:
    // Microseconds since the epoch, set again by init before each test.
    qint64 m_now = 0;
};

QTEST_GUILESS_MAIN(TestPagoraLog)
#include "tst_pagora_log.moc"
