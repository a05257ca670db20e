/*
 * Pins down the fixed tables behind the shared enums: names, labels, paths, service codes and
 * messages, and the ways back from an index, code or name. Most lookups share one test: a row
 * holds a lookup name, a plain int and the expected text, and lookups() finds the function in
 * lookupTable and calls it. addRows produces such rows from a list in enum order. File type codes,
 * book read messages and the download exceptions have tests of their own, the last with a
 * recording crash log.
 */
#include "service/enums/shared_enums.h"
#include "service/exceptions/book_download_exceptions.h"
#include "service/neighbours/neighbour_services.h"

#include <QJsonValue>
#include <QTest>

#include <functional>
#include <stdexcept>

using namespace tindral;

namespace {
// Keeps the reports it is sent in order of arrival, so that a test can count them and read each
// field.
struct RecordingCrashLog final : CrashLogSender
{
    struct Call
    {
        QString bookId, message, stateCode, error, stackTrace;
    };
    QList<Call> calls;
    void sendCrashLog(const QString &bookId, const QString &message, const QString &stateCode, const QString &error,
                      const QString &stackTrace) override
    {
        calls.append({bookId, message, stateCode, error, stackTrace});
    }
};

// Marks a lookup that gave no value, so it can be told apart from one that gave an empty text, as
// enumName does outside its enum.
const QString kNone = QStringLiteral("<none>");
const QString kWebHost = QStringLiteral("https://web.example");

QString orNone(const std::optional<QString> &text) { return text.value_or(kNone); }

// Turns an optional enum value into its number as text, so that lookups returning enums fit the
// same text column as those returning strings.
template<class E>
QString indexOrNone(const std::optional<E> &value)
{
    return value ? QString::number(int(*value)) : kNone;
}

// Every lookup that takes an enum value, as text, keyed by the row's lookup name. The value
// is a plain int so that a row can hold one outside the enum, as a stored or received number can.
using Lookup = std::function<QString(int)>;
// The map is built once, on the first call, and shared by the rows after that. A new lookup needs
// an entry here whose key matches, character for character, the name passed to addRows.
const QMap<QString, Lookup> &lookupTable()
{
    static const QMap<QString, Lookup> table{
        {"enumName(FileTypeCode)", [](int v) { return enumName(FileTypeCode(v)); }},
        {"enumText(FileTypeCode)", [](int v) { return enumText(FileTypeCode(v), "FileTypeCode"); }},
        {"serviceCode(FileTypeCode)",
         [](int v) {
             // serviceCode throws for a value outside the enum. The exception becomes a "refused:
             // " text so that it can be compared like any other result instead of leaving the test
             // function.
             try {
                 return QString::number(serviceCode(FileTypeCode(v)));
             } catch (const std::invalid_argument &e) {
                 return QStringLiteral("refused: ") + QString::fromUtf8(e.what());
             }
         }},
        {"folderName(FileTypeCode)", [](int v) { return folderName(FileTypeCode(v)); }},
        {"fileTypeCodeFromIndex", [](int v) { return indexOrNone(fileTypeCodeFromIndex(v)); }},
        {"enumName(BookDownloadState)", [](int v) { return enumName(BookDownloadState(v)); }},
        {"label(BookDownloadState)", [](int v) { return label(BookDownloadState(v)); }},
        {"message(EpisodeOpenStatus)", [](int v) { return message(EpisodeOpenStatus(v)); }},
        {"enumName(GnbTab)", [](int v) { return enumName(GnbTab(v)); }},
        {"label(GnbTab)", [](int v) { return label(GnbTab(v)); }},
        {"pagePath(GnbTab)", [](int v) { return pagePath(GnbTab(v)); }},
        {"url(GnbTab)", [](int v) { return url(GnbTab(v), kWebHost); }},
        {"selectedIcon(GnbTab)", [](int v) { return selectedIcon(GnbTab(v)); }},
        {"label(ShelfBookFilter)", [](int v) { return label(ShelfBookFilter(v)); }},
        {"sortKey(ShelfBookSort)", [](int v) { return sortKey(ShelfBookSort(v)); }},
        {"label(ShelfBookSort)", [](int v) { return label(ShelfBookSort(v)); }},
        {"enumName(WebMessageType)", [](int v) { return enumName(WebMessageType(v)); }},
        {"enumName(ViewerLogContentType)", [](int v) { return enumName(ViewerLogContentType(v)); }},
        {"enumName(ViewerLogMode)", [](int v) { return enumName(ViewerLogMode(v)); }},
        {"enumName(TTSSpeaker)", [](int v) { return enumName(TTSSpeaker(v)); }},
        {"ttsSpeakerFromIndex", [](int v) { return indexOrNone(ttsSpeakerFromIndex(v)); }},
    };
    return table;
}

// Rows for every value of an enum (in declaration order), then for values past either end of it.
void addRows(const char *lookup, const QStringList &perValue, const QString &outside)
{
    // The position in the list is used as the enum value, so the list must follow the declaration
    // order, and the enum must count up from 0 without gaps.
    for (int i = 0; i < perValue.size(); ++i)
        QTest::addRow("%s %d", lookup, i) << QString::fromLatin1(lookup) << i << perValue.at(i);
    // Takes the first value past the end, one far beyond it, and a negative one. For the five
    // GnbTab values these are 5, 46 and -1, so a lookup has to check both ends of its range.
    for (const int v : {int(perValue.size()), int(perValue.size()) + 41, -1})
        QTest::addRow("%s %d (outside)", lookup, v) << QString::fromLatin1(lookup) << v << outside;
}

// The position is the FileTypeCode index. The codes in fileTypeCodes_data are paired with these
// names by position, so a new type has to go to the same place in both lists.
const QStringList kFileTypeNames{"none",         "epub",       "pdf",          "pdfReadingBook", "epubReadingBook",
                                 "chatBook",     "docent",     "comics",       "webtoon",        "epubAudioBook",
                                 "mp3AudioBook", "docentBook", "objetArtBook", "objetMovieBook", "storyComic",
                                 "storyWebtoon"};
// In the order of WebMessageType. webMessageTypeFromName matches these texts exactly, so odd
// spellings such as "closeingLibrary" are part of what is accepted and must not be tidied up.
const QStringList kWebMessageNames{"getBookDownloadInfoList",
                                   "getBookDownloadInfo",
                                   "bookListDownload",
                                   "openBook",
                                   "barcodeScan",
                                   "deleteBookFile",
                                   "webviewVisibility",
                                   "getBookDownloadCount",
                                   "logout",
                                   "share",
                                   "getSeriesDownloadCount",
                                   "getEpisodeDownloadCount",
                                   "newWindow",
                                   "payment",
                                   "youtubePlayed",
                                   "download",
                                   "reading",
                                   "bookDownload",
                                   "bookDetailBack",
                                   "webviewClose",
                                   "myshelf",
                                   "closeingLibrary",
                                   "themeSetting",
                                   "getUserData",
                                   "ma",
                                   "episodeDownload",
                                   "getEpisodeDownloadInfoList",
                                   "getFirstOpenTab"};
} // namespace

class TestSharedEnums : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each lookup over every value of its enum, and over values outside it: those read as the
    // enum's starting value (or give no name), and serviceCode refuses them.
    void lookups_data()
    {
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");

        addRows("enumName(FileTypeCode)", kFileTypeNames, QString());
        QStringList texts;
        for (const QString &name : kFileTypeNames)
            texts << QStringLiteral("FileTypeCode.") + name;
        // A value outside the enum has an empty name, so the prefix and its dot are all that
        // remains of the text.
        addRows("enumText(FileTypeCode)", texts, QStringLiteral("FileTypeCode."));
        // Written by hand because the message names the refused value, while addRows takes a
        // single text for all outside values. The three numbers are the ones addRows would choose
        // for 16 types: 16, 16 + 41 = 57, and -1.
        for (const int v : {16, 57, -1}) {
            QTest::addRow("serviceCode(FileTypeCode) %d (outside)", v)
                << "serviceCode(FileTypeCode)" << v
                << QStringLiteral("refused: `%1` is not a FileTypeCode index (0 to 15)").arg(v);
        }
        // By index: "pdf" for 2, 3 and 7, "image" for the two story types at 14 and 15, and "epub"
        // for the others, including "none" at 0 and values outside the enum.
        addRows("folderName(FileTypeCode)",
                {"epub", "epub", "pdf", "pdf", "epub", "epub", "epub", "pdf", "epub", "epub", "epub", "epub", "epub",
                 "epub", "image", "image"},
                QStringLiteral("epub"));
        QStringList indexes;
        for (int i = 0; i < kFileTypeCodeCount; ++i)
            indexes << QString::number(i);
        // Inside the range the index comes back unchanged; outside it there is no value, unlike
        // folderName, which falls back to the folder of the first type.
        addRows("fileTypeCodeFromIndex", indexes, kNone);

        addRows("enumName(BookDownloadState)", {"waiting", "downloading", "pause", "error", "done"}, QString());
        addRows("label(BookDownloadState)", {"", "다운로드 중", "일시정지", "다운로드 실패", "다운로드 완료"},
                QString());

        // One message, written over two lines.
        const char *permissionCheckFailed = "다운로드 권한을 확인하는데 \n잠시 문제가 생겼습니다.\n잠시 후 다시 "
                                            "시도해주세요.문제가 지속되면 고객센터로 문의 부탁드립니다.";
        // The first status has no message and gives an empty text, the same as a value outside the
        // enum, so an empty result does not tell the two apart.
        addRows("message(EpisodeOpenStatus)",
                {"", "에피소드 정보를 가져오는데 실패하였습니다.",
                 "다운로드 중인 파일이 있습니다.\n완료후에 다시 시도해주세요", "등록되지 않은 기기입니다.",
                 permissionCheckFailed, "이미 다운로드 완료된 도서입니다."},
                QString());

        addRows("enumName(GnbTab)", {"home", "story", "feed", "search", "shelf"}, QString());
        // For a tab outside the enum the name is empty, but label, path, url and icon are those of
        // the first tab, so a stray number still leads to a usable page.
        addRows("label(GnbTab)", {"투데이", "웹툰", "피드", "검색", "내서재"}, QStringLiteral("투데이"));
        // The paths do not share one version prefix: story and library are under "/v4", feed and
        // search under "/v3". The shelf tab is the one that leads to "/v4/library".
        const QStringList pages{"/", "/v4/story", "/v3/feed", "/v3/search", "/v4/library"};
        addRows("pagePath(GnbTab)", pages, QStringLiteral("/"));
        QStringList urls;
        for (const QString &page : pages)
            urls << kWebHost + page;
        addRows("url(GnbTab)", urls, kWebHost + QStringLiteral("/"));
        const QStringList icons{"assets/images/icon-today-24_2-yellow.png",
                                "assets/images/icon-webtoon-24_2-yellow.png", "assets/images/icon-feed-24_2-yellow.png",
                                "assets/images/icon-search_v2-24_2-yellow.png",
                                "assets/images/icon-shelf-24_2-yellow.png"};
        addRows("selectedIcon(GnbTab)", icons, icons.first());

        addRows("label(ShelfBookFilter)",
                {"전체", "전자책", "오디오북", "챗북", "다운로드한 책", "읽은 책", "종료예정"}, QStringLiteral("전체"));
        // A sort value outside the enum gives the first key, "-created_at", and the label below
        // falls back to the first entry in the same way, so key and label stay in step.
        addRows("sortKey(ShelfBookSort)", {"-created_at", "-read_at", "title", "author", "publisher", "-published_at"},
                QStringLiteral("-created_at"));
        addRows("label(ShelfBookSort)",
                {"최근 담은 순", "최근 본 순", "책 제목 순", "저자명 순", "출판사 순", "최근 발행 순"},
                QStringLiteral("최근 담은 순"));

        addRows("enumName(WebMessageType)", kWebMessageNames, QString());
        // Both appear by name in viewer log request paths.
        addRows("enumName(ViewerLogContentType)", {"book", "episode"}, QString());
        addRows("enumName(ViewerLogMode)", {"open", "close"}, QString());

        addRows("enumName(TTSSpeaker)", {"yujin", "sujin", "minjun", "maru", "richard", "sarah"}, QString());
        // An index outside the enum gives no speaker instead of the first one, so the caller has
        // to choose its own default.
        addRows("ttsSpeakerFromIndex", {"0", "1", "2", "3", "4", "5"}, kNone);
    }
    void lookups()
    {
        QFETCH(QString, lookup);
        QFETCH(int, value);
        // For a missing key QMap::value returns an empty std::function, and calling that throws.
        // Checking first makes a mistyped name fail with the name itself as the message.
        QVERIFY2(lookupTable().contains(lookup), qPrintable(lookup));
        QTEST(lookupTable().value(lookup)(value), "expected");
    }

    void fileTypeCodes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("code");
        // One code for each index, in the order of kFileTypeNames: index 3, pdfReadingBook, is
        // 849. The codes leave gaps, so they cannot be worked out from the index.
        const QList<int> codes{0, 288, 290, 849, 850, 877, 880, 883, 893, 901, 902, 905, 906, 907, 911, 912};
        for (int i = 0; i < codes.size(); ++i)
            QTest::addRow("%s", qPrintable(kFileTypeNames.at(i))) << i << codes.at(i);
    }
    void fileTypeCodes()
    {
        QFETCH(int, index);
        QFETCH(int, code);
        const auto type = FileTypeCode(index);
        // Each pair is checked in both directions. That also requires the codes to be unique: if
        // two types shared one, the way back could give only one of them and the other row would
        // fail.
        QCOMPARE(serviceCode(type), code);
        QCOMPARE(fileTypeCodeFromJson(QJsonValue(code)), std::optional<FileTypeCode>(type));
    }

    void fileTypeCodeFromJsonRefusesUnknownCodes_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("shown"); // empty: read as none, no failure
        // Null and a missing value mean "no type given" and are read as none. The other rows hold
        // a value that is not supported, which is an error.
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QString();
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QString();
        QTest::newRow("between codes") << QJsonValue(289) << "289";
        // A conversion to int would cut 288.5 to 288 and accept it as epub, so the fraction has to
        // be noticed before the code is looked up.
        QTest::newRow("fraction of a code") << QJsonValue(288.5) << "288.5";
        // The digits match a supported code, but the type is text, and it is refused. The message
        // shows the value without quotes, just like a number.
        QTest::newRow("code as text") << QJsonValue(QStringLiteral("288")) << "288";
    }
    void fileTypeCodeFromJsonRefusesUnknownCodes()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, shown);
        // Both ways out look at the shown column: a value that decodes although it should be
        // refused fails in the try block, and an unexpected exception fails in the catch block.
        try {
            const std::optional<FileTypeCode> type = fileTypeCodeFromJson(value);
            QVERIFY2(shown.isEmpty(), "must be refused");
            QCOMPARE(type, std::nullopt);
        } catch (const std::invalid_argument &e) {
            QVERIFY2(!shown.isEmpty(), e.what());
            // The message lists the supported codes, so a new file type changes this text as well
            // as the name list, the code list and the "0 to 15" in the serviceCode rows.
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("`%1` is not one of the supported values: 0, 288, 290, 849, 850, 877, 880, 883, "
                                    "893, 901, 902, 905, 906, 907, 911, 912")
                         .arg(shown));
        }
    }

    void otherFixedTexts()
    {
        // The checks on kHostOsType expect the mac texts, while the windows texts are reached by
        // naming that value directly.
        QCOMPARE(crashOsName(kHostOsType), QStringLiteral("tindral-mac"));
        QCOMPARE(deviceOsVersion(kHostOsType), QStringLiteral("mac"));
        QCOMPARE(crashOsName(OSType::windows), QStringLiteral("tindral-windows"));
        QCOMPARE(deviceOsVersion(OSType::windows), QStringLiteral("windows"));
        QCOMPARE(code(ServerErrorCode::sessionExpiry), 700);
    }

    void webMessageTypesByName()
    {
        // Comes before the loop, which covers just the names listed here; without it a type added
        // to the enum but not to the list would go untested.
        QCOMPARE(kWebMessageNames.size(), kWebMessageTypeCount);
        for (int i = 0; i < kWebMessageNames.size(); ++i)
            QCOMPARE(webMessageTypeFromName(kWebMessageNames.at(i)), std::optional<WebMessageType>(WebMessageType(i)));
        // Matching is by exact spelling: a capital first letter gives no type, and neither does
        // "closingLibrary", because the accepted name is "closeingLibrary". An empty name gives
        // none either.
        QCOMPARE(webMessageTypeFromName(QStringLiteral("OpenBook")), std::nullopt);
        QCOMPARE(webMessageTypeFromName(QStringLiteral("closingLibrary")), std::nullopt);
        QCOMPARE(webMessageTypeFromName(QString()), std::nullopt);
    }

    void bookReadMessages_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message"); // <none>: no message
        // Codes are compared as text, not as numbers: "01" has a message and "1" has none. "01"
        // and "-01" share one message, and "-47" lies in the gap between "-46" and "-50", so it
        // gives none.
        const QList<std::pair<const char *, const char *>> rows{
            {"01", "정기구독 회원 전용입니다"},
            {"-01", "정기구독 회원 전용입니다"},
            {"-02", "종이책 정기구독 회원 전용입니다"},
            {"-03", "종이책 전용도서를 열람할 수 없습니다"},
            {"-40", "서비스를 하지 않는 책입니다"},
            {"-41", "전자책을 제공하지 않는 책입니다"},
            {"-42", "기업 전용 책입니다"},
            {"-43", "이용 중인 구독권은 19금 및 판타지/무협/로맨스 등의\n장르 콘텐츠를 열람하실 수 없습니다"},
            {"-44", "19금 콘텐츠는 열람할 수 없습니다"},
            {"-45", "기업회원으로 이용하시는 경우, 출판사의\n요청으로 해당 콘텐츠 열람이 제한됩니다"},
            {"-46",
             "보유하신 이용권으로는 이벤트 지정 도서만 이용이 가능합니다\n정기 구독을 통해 모든 도서를 무제한으로 "
             "열람하세요"},
            {"-50", "이메일 인증이 필요 합니다"},
            {"-51", "구독 권한 정지"},
            {"-99", "일시적인 오류가 발생했습니다"},
            {"-47", "<none>"},
            {"00", "<none>"},
            {"1", "<none>"},
        };
        for (const auto &[code, message] : rows)
            QTest::addRow("%s", code) << QString::fromLatin1(code) << QString::fromUtf8(message);
    }
    void bookReadMessages()
    {
        QFETCH(QString, code);
        QTEST(orNone(bookReadMessage(code)), "message");
    }

    void failExceptionReportsWhenCreated()
    {
        RecordingCrashLog crashLog;
        {
            // The report is sent on construction, with no throw needed. The inner block ends the
            // object's life before the count is taken, so exactly one call also shows that
            // destruction does not report again.
            BookDownloadFailException notThrown(QStringLiteral("b1"), QStringLiteral("io"),
                                                QString::fromUtf8(BookDownloadFailException::kDefaultMessage),
                                                &crashLog, QStringLiteral("download"), QStringLiteral("-99"));
            QCOMPARE(QString::fromUtf8(notThrown.what()), QStringLiteral("책 다운로드가 취소되었습니다."));
        }
        QCOMPARE(crashLog.calls.size(), 1);
        // The constructor takes its texts in another order than sendCrashLog, so each field is
        // checked: "io" must arrive as the error, "download" as the stack trace and "-99" as the
        // state code.
        QCOMPARE(crashLog.calls[0].bookId, QStringLiteral("b1"));
        QCOMPARE(crashLog.calls[0].message, QStringLiteral("책 다운로드가 취소되었습니다."));
        QCOMPARE(crashLog.calls[0].stateCode, QStringLiteral("-99"));
        QCOMPARE(crashLog.calls[0].error, QStringLiteral("io"));
        QCOMPARE(crashLog.calls[0].stackTrace, QStringLiteral("download"));

        // A cancelled download takes no crash log and carries its own fixed text in error; the
        // number of recorded reports stays at 1.
        BookDownloadCancelException cancelled;
        QCOMPARE(cancelled.error, QStringLiteral("사용자가 다운로드를 취소하였습니다."));
        QCOMPARE(crashLog.calls.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSharedEnums)
#include "tst_shared_enums.moc"
