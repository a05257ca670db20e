#include "service/enums/shared_enums.h"
#include "service/exceptions/book_download_exceptions.h"
#include "service/neighbours/neighbour_services.h"

#include <QJsonValue>
#include <QtTest>

using namespace tindral;

namespace {
struct RecordingCrashLog final : CrashLogSender
{
    struct Call { QString bookId, message, stateCode, error, stackTrace; };
    QList<Call> calls;
    void sendCrashLog(const QString &bookId, const QString &message, const QString &stateCode, const QString &error,
                      const QString &stackTrace) override
    {
        calls.append({bookId, message, stateCode, error, stackTrace});
    }
};
} // namespace

class TestSharedEnums : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileTypeCodes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("folder");
        const QList<std::tuple<int, QString>> rows{
            {0, "epub"}, {288, "epub"}, {290, "pdf"}, {849, "pdf"}, {850, "epub"}, {877, "epub"}, {880, "epub"},
            {883, "pdf"}, {893, "epub"}, {901, "epub"}, {902, "epub"}, {905, "epub"}, {906, "epub"}, {907, "epub"},
            {911, "image"}, {912, "image"}};
        for (int i = 0; i < rows.size(); ++i) {
            const auto &[code, folder] = rows[i];
            QTest::addRow("%s", qPrintable(enumName(FileTypeCode(i)))) << i << code << folder;
        }
    }
    void fileTypeCodes()
    {
        QFETCH(int, index);
        QFETCH(int, code);
        QFETCH(QString, folder);
        const auto type = FileTypeCode(index);
        QCOMPARE(serviceCode(type), code);
        QCOMPARE(folderName(type), folder);
        QCOMPARE(fileTypeCodeFromJson(QJsonValue(code)), std::optional<FileTypeCode>(type));
        QCOMPARE(fileTypeCodeFromIndex(index), std::optional<FileTypeCode>(type));
    }

    void fileTypeCodeEdges()
    {
        QCOMPARE(fileTypeCodeFromJson(QJsonValue(0)), std::optional<FileTypeCode>(FileTypeCode::none));
        QCOMPARE(fileTypeCodeFromJson(QJsonValue(QJsonValue::Null)), std::nullopt);
        QCOMPARE(fileTypeCodeFromIndex(16), std::nullopt);
        try {
            (void)fileTypeCodeFromJson(QJsonValue(289));
            QFAIL("289 must be refused");
        } catch (const std::invalid_argument &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("`289` is not one of the supported values: 0, 288, 290, 849, 850, 877, 880, 883, "
                                    "893, 901, 902, 905, 906, 907, 911, 912"));
        }
        QCOMPARE(enumText(FileTypeCode::storyWebtoon, "FileTypeCode"), QStringLiteral("FileTypeCode.storyWebtoon"));
    }

    void labelsAndTexts()
    {
        QCOMPARE(label(BookDownloadState::waiting), QString());
        QCOMPARE(label(BookDownloadState::error), QStringLiteral("다운로드 실패"));
        QCOMPARE(crashOsName(kHostOsType), QStringLiteral("tindral-mac"));
        QCOMPARE(deviceOsVersion(kHostOsType), QStringLiteral("mac"));
        QCOMPARE(darkModeFromStoredText(QStringLiteral("system")), std::optional<DarkModeType>(DarkModeType::system));
        QCOMPARE(darkModeFromStoredText(QStringLiteral("Dark")), std::nullopt);
        QCOMPARE(title(DarkModeType::dark), QStringLiteral("다크 모드"));
        QCOMPARE(message(EpisodeOpenStatus::ok), QString());
        QCOMPARE(message(EpisodeOpenStatus::noSaveDevice), QStringLiteral("등록되지 않은 기기입니다."));
        QCOMPARE(code(ServerErrorCode::sessionExpiry), 700);
        QCOMPARE(url(GnbTab::search, QStringLiteral("https://web.example")), QStringLiteral("https://web.example/v3/search"));
        QCOMPARE(label(GnbTab::shelf), QStringLiteral("내서재"));
        QCOMPARE(selectedIcon(GnbTab::story), QStringLiteral("assets/images/icon-webtoon-24_2-yellow.png"));
        QCOMPARE(sortKey(ShelfBookSort::negPublishedAt), QStringLiteral("-published_at"));
        QCOMPARE(label(ShelfBookFilter::end), QStringLiteral("종료예정"));
    }

    void webMessageNamesRoundTrip()
    {
        for (int i = 0; i < kWebMessageTypeCount; ++i) {
            const auto type = WebMessageType(i);
            QCOMPARE(webMessageTypeFromName(enumName(type)), std::optional<WebMessageType>(type));
        }
        QCOMPARE(webMessageTypeFromName(QStringLiteral("closeingLibrary")),
                 std::optional<WebMessageType>(WebMessageType::closeingLibrary));
        QCOMPARE(webMessageTypeFromName(QStringLiteral("OpenBook")), std::nullopt);
    }

    void appUpdateStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("download");
        QTest::addColumn<QString>("message");
        using S = AppUpdateStatus;
        auto row = [](S s, int step, bool download, const char *message) {
            QTest::addRow("%s", qPrintable(enumName(s))) << int(s) << step << download << QString::fromUtf8(message);
        };
        row(S::idle, 1, false, "");
        row(S::newVersion, 2, false, "");
        row(S::webView2UnZip, 3, true, "웹뷰 압축해제 중...");
        row(S::pdfReaderUnZip, 4, true, "PDF 리더 압축해제 중...");
        row(S::spinoffReaderDownload, 5, true, "Spinoff 리더 다운로드 중...");
        row(S::storyReaderUnZip, 6, true, "스토리 리더 압축해제 중...");
        row(S::webtoonReaderDownload, 7, true, "");
        row(S::voiceDownloadCheck, 8, false, "");
        row(S::voiceUnZip, 8, true, "");
        row(S::autoLogin, 9, false, "");
        row(S::latestVersion, 10, false, "");
    }
    void appUpdateStatus()
    {
        QFETCH(int, status);
        QFETCH(int, step);
        QFETCH(bool, download);
        QFETCH(QString, message);
        const auto s = AppUpdateStatus(status);
        QVERIFY(stepText(s).endsWith(QStringLiteral(" [%1/10]").arg(step)));
        QCOMPARE(isDownloadStep(s), download);
        QCOMPARE(tindral::message(s).value_or(QString()), message);
    }

    void bookReadMessages()
    {
        QCOMPARE(bookReadMessage(QStringLiteral("01")), bookReadMessage(QStringLiteral("-01")));
        QCOMPARE(bookReadMessage(QStringLiteral("-51")), std::optional<QString>(QStringLiteral("구독 권한 정지")));
        QCOMPARE(bookReadMessage(QStringLiteral("-47")), std::nullopt);
    }

    void failExceptionReportsWhenCreated()
    {
        RecordingCrashLog crashLog;
        {
            BookDownloadFailException notThrown(QStringLiteral("b1"), QStringLiteral("io"),
                                                QString::fromUtf8(BookDownloadFailException::kDefaultMessage),
                                                &crashLog, QStringLiteral("download"), QStringLiteral("-99"));
            QCOMPARE(QString::fromUtf8(notThrown.what()), QStringLiteral("책 다운로드가 취소되었습니다."));
        }
        QCOMPARE(crashLog.calls.size(), 1);
        QCOMPARE(crashLog.calls[0].bookId, QStringLiteral("b1"));
        QCOMPARE(crashLog.calls[0].stateCode, QStringLiteral("-99"));
        QCOMPARE(crashLog.calls[0].error, QStringLiteral("io"));

        BookDownloadCancelException cancelled;
        QCOMPARE(cancelled.error, QStringLiteral("사용자가 다운로드를 취소하였습니다."));
        QCOMPARE(crashLog.calls.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSharedEnums)
#include "tst_shared_enums.moc"
