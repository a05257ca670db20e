// The splash steps' texts: each status's first line with its step out of ten, its progress text
// and whether it shows a percentage.

#include "shell/state/app_update_status.h"

#include <QTest>

#include <functional>

using namespace tindral;
using namespace tindral::shell;

namespace {

// Stands for an absent message, since the table's columns hold plain strings. It has to differ
// from every real message, or a missing text could pass for a present one.
const QString kNone = QStringLiteral("<none>");

// Lookups of a value given as a plain int, so that a row can hold one outside the enum.
using Lookup = std::function<QString(int)>;
// Maps the name in a row to the function under test, each wrapped to take an int and give a
// string, so one slot can run all four. The map is built on the first call and reused. Booleans
// pass through QVariant, which writes them as "true" or "false".
const QMap<QString, Lookup> &lookupTable()
{
    static const QMap<QString, Lookup> table{
        {"enumName", [](int v) { return enumName(AppUpdateStatus(v)); }},
        {"stepText", [](int v) { return stepText(AppUpdateStatus(v)); }},
        {"message", [](int v) { return message(AppUpdateStatus(v)).value_or(kNone); }},
        {"isDownloadStep", [](int v) { return QVariant(isDownloadStep(AppUpdateStatus(v))).toString(); }},
    };
    return table;
}

// Rows for every value of the enum (in declaration order), then for values past either end of it.
void addRows(const char *lookup, const QStringList &perValue, const QString &outside)
{
    // The position in the list is used as the status number, so a list has to follow the enum's
    // order without gaps.
    for (int i = 0; i < perValue.size(); ++i)
        QTest::addRow("%s %d", lookup, i) << QString::fromLatin1(lookup) << i << perValue.at(i);
    // With the 21 statuses listed below this tries 21, 62 and -1. A list one entry short would
    // make the first of these a real status.
    for (const int v : {int(perValue.size()), int(perValue.size()) + 41, -1})
        QTest::addRow("%s %d (outside)", lookup, v) << QString::fromLatin1(lookup) << v << outside;
}

// Gives, for step 5, the text followed by " [5/10]". The text is filled in first, so it must not
// contain a marker such as %1, which the second call would replace.
QString steps(const char *firstLine, int step)
{
    return QStringLiteral("%1 [%2/10]").arg(QString::fromUtf8(firstLine)).arg(step);
}

} // namespace

class TestAppUpdateStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A status outside the enum (a cast number) has no name and reads as idle.
    void lookups_data()
    {
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");

        addRows("enumName",
                {"idle",
                 "checkVersion",
                 "newVersion",
                 "webView2DownloadCheck",
                 "webView2Download",
                 "webView2UnZip",
                 "epubReaderDownload",
                 "epubReaderUnZip",
                 "spinoffReaderDownload",
                 "spinoffReaderUnZip",
                 "pdfReaderDownloadCheck",
                 "pdfReaderDownload",
                 "pdfReaderUnZip",
                 "storyReaderDownload",
                 "storyReaderUnZip",
                 "webtoonReaderDownload",
                 "webtoonReaderUnZip",
                 "voiceDownloadCheck",
                 "voiceUnZip",
                 "autoLogin",
                 "latestVersion"},
                QString());
        // Step numbers do not rise with the enum: the EPUB statuses come before the PDF ones in
        // the list but show 5 against 4. They cannot be worked out from a status's position.
        const char *check = "뷰어 사용을 위한 프로그램 상태를 확인중입니다.";
        const char *fetch = "뷰어 사용을 위한 프로그램을 다운로드중입니다.";
        const QString idle = steps("앱을 초기화 하는 중입니다.", 1);
        addRows("stepText",
                {idle,
                 steps("업데이트 버전을 확인하고 있습니다.", 2),
                 steps("새로운 버전이 확인되어 다운로드를 진행합니다.", 2),
                 steps(check, 3),
                 steps(fetch, 3),
                 steps(fetch, 3),
                 steps(fetch, 5),
                 steps(fetch, 5),
                 steps(fetch, 5),
                 steps(fetch, 5),
                 steps(check, 4),
                 steps(fetch, 4),
                 steps(fetch, 4),
                 steps(fetch, 6),
                 steps(fetch, 6),
                 steps(fetch, 7),
                 steps(fetch, 7),
                 steps(check, 8),
                 steps(fetch, 8),
                 steps("자동 로그인 여부를 확인하는 중입니다.", 9),
                 steps("앱을 시작하는 중입니다.", 10)},
                idle);
        addRows("message",
                {kNone,
                 kNone,
                 kNone,
                 kNone,
                 "웹뷰 다운로드 중...",
                 "웹뷰 압축해제 중...",
                 "이펍 리더 다운로드 중...",
                 "이펍 리더 압축해제 중...",
                 "Spinoff 리더 다운로드 중...",
                 "Spinoff 리더 압축해제 중...",
                 kNone,
                 "PDF 리더 다운로드 중...",
                 "PDF 리더 압축해제 중...",
                 "스토리 리더 다운로드 중...",
                 "스토리 리더 압축해제 중...",
                 kNone,
                 "웹툰 리더 압축해제 중...",
                 kNone,
                 kNone,
                 kNone,
                 kNone},
                kNone);
        // Having a message and being a download step are separate matters: voiceUnZip, number 18,
        // is true here but has no message above.
        addRows("isDownloadStep",
                {"false", "false", "false", "false", "true", "true", "true",  "true", "true",  "true", "false",
                 "true",  "true",  "true",  "true",  "true", "true", "false", "true", "false", "false"},
                QStringLiteral("false"));
    }
    void lookups()
    {
        QFETCH(QString, lookup);
        QFETCH(int, value);
        // A misspelt lookup name would otherwise yield an empty std::function, and calling that
        // throws instead of naming the bad row.
        QVERIFY2(lookupTable().contains(lookup), qPrintable(lookup));
        QTEST(lookupTable().value(lookup)(value), "expected");
    }
};

QTEST_GUILESS_MAIN(TestAppUpdateStatus)
#include "tst_app_update_status.moc"
