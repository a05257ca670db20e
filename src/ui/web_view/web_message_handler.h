#pragma once

// Who receives the script channel's messages: the web-message handler of whichever screen built
// it last. The controller holds handlers weakly, so a screen that goes takes its handler with it
// and the one before it receives again.

#include "service/container/container.h"
#include "service/json/ordered_json.h"
#include "service/models/book/book_model.h"
#include "service/models/server/web_message_models.h"
#include "service/models/server/web_message_type.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

namespace tindral {
class MainWebviewController;
class PromptDialogs;
namespace library {
class ContentDeletion;
class OpenBookFlow;
} // namespace library
} // namespace tindral

namespace tindral::ui::webview {

class OpenViewerAccess;

class WebMessageHandler : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Started and not awaited by the controller; whatever it throws is logged.
    virtual QCoro::Task<void> handle(WebMessageModel message) = 0;
    // The open-book busy flag goes back to false (the controller is going).
    virtual void clearProcessing() { }
};

// The service pages' functions: one row per WebMessageType, each a member below. Replies go to
// the page's callAppCallback through the controller's guarded page call, which drops them once
// the page has left the web host.
class PageMessageHandler final : public WebMessageHandler
{
    Q_OBJECT
public:
    // getDownloadedBookList's page size.
    static constexpr qint64 kBooksPerPage = 50;
    static constexpr auto kReplyFunction = "callAppCallback";
    static constexpr auto kUserDataFunction = "window.userDataCallback";
    static constexpr auto kMobileOnlyTitle = "등록 완료";
    static constexpr auto kMobileOnlyMessage
        = "이 도서는 모바일 앱 전용 도서입니다.\n내서재에 도서가 담겼습니다.\n앱에서 편하게 이어서 읽어보세요.";
    static constexpr auto kBusyToast = "다운로드 중인 파일이 있습니다.\n완료후에 다시 시도해주세요";
    static constexpr auto kYoutubePlayedScript
        = "(function(){var e=document.querySelector('.video-box .fullscreen-blk');"
          "if(e)e.classList.add('isPlaying');})()";
    static constexpr auto kHistoryBackScript = "window.history.back()";
    // The service's codes of the books only the mobile app reads (chat book, object movie book).
    static constexpr std::array<qint64, 2> kMobileOnlyFileTypeCodes{877, 907};

    struct Options
    {
        // The viewer as the handler reads it; the viewer subsystem's holder when empty.
        std::shared_ptr<OpenViewerAccess> viewer;
        // The open flow's dialogs; the container's when null.
        PromptDialogs *dialogs = nullptr;
    };

    // Attach it to the controller that delivers the messages; `controller` must outlive it.
    PageMessageHandler(Container &container, MainWebviewController &controller, QObject *parent = nullptr);
    PageMessageHandler(Container &container, MainWebviewController &controller, Options options,
                       QObject *parent = nullptr);
    ~PageMessageHandler() override;

    QCoro::Task<void> handle(WebMessageModel message) override;
    void clearProcessing() override { m_isProcessing = false; }
    [[nodiscard]] bool isProcessing() const { return m_isProcessing; }

    // The stored books in the order of `sort`; empty when `page` starts past them (the whole list
    // for any page in range, as the pages expect).
    [[nodiscard]] QList<BookModel> getDownloadedBookList(const std::optional<QString> &sort, qint64 page);
    // The service's episode count of the book; 0 on any failure.
    QCoro::Task<qint64> getEpisodeCount(QString bookSeq);
    // None when that episode is not stored.
    [[nodiscard]] std::optional<json::OrderedObject> getLocalEpisodeInfo(const QString &episodeUuid);
    // The uuids of the stored episodes among one page of the book's episodes, in the service's
    // order; none when the service lists nothing or fails.
    QCoro::Task<std::optional<QStringList>> getDownloadedEpisodeUuids(QString bookSeq, qint64 page, qint64 size,
                                                                      QString sort);
    // Opens http and https addresses in the machine's browser; anything else is logged and dropped.
    QCoro::Task<void> openExternalUrl(QString url);

    [[nodiscard]] library::OpenBookFlow &flow();

private:
    using Row = QCoro::Task<void> (PageMessageHandler::*)(const WebMessageModel &);
    static const std::array<Row, kWebMessageTypeCount> kRows;

    QCoro::Task<void> getBookDownloadInfoList(const WebMessageModel &message);
    QCoro::Task<void> getBookDownloadInfo(const WebMessageModel &message);
    QCoro::Task<void> bookListDownload(const WebMessageModel &message);
    QCoro::Task<void> openBook(const WebMessageModel &message);
    QCoro::Task<void> barcodeScan(const WebMessageModel &message);
    QCoro::Task<void> deleteBookFile(const WebMessageModel &message);
    QCoro::Task<void> webviewVisibility(const WebMessageModel &message);
    QCoro::Task<void> getBookDownloadCount(const WebMessageModel &message);
    QCoro::Task<void> logout(const WebMessageModel &message);
    QCoro::Task<void> share(const WebMessageModel &message);
    QCoro::Task<void> getSeriesDownloadCount(const WebMessageModel &message);
    QCoro::Task<void> getEpisodeDownloadCount(const WebMessageModel &message);
    QCoro::Task<void> newWindow(const WebMessageModel &message);
    QCoro::Task<void> payment(const WebMessageModel &message);
    QCoro::Task<void> youtubePlayed(const WebMessageModel &message);
    QCoro::Task<void> download(const WebMessageModel &message);
    QCoro::Task<void> reading(const WebMessageModel &message);
    QCoro::Task<void> bookDownload(const WebMessageModel &message);
    QCoro::Task<void> bookDetailBack(const WebMessageModel &message);
    QCoro::Task<void> webviewClose(const WebMessageModel &message);
    QCoro::Task<void> myshelf(const WebMessageModel &message);
    QCoro::Task<void> closeingLibrary(const WebMessageModel &message);
    QCoro::Task<void> themeSetting(const WebMessageModel &message);
    QCoro::Task<void> getUserData(const WebMessageModel &message);
    QCoro::Task<void> ma(const WebMessageModel &message);
    QCoro::Task<void> episodeDownload(const WebMessageModel &message);
    QCoro::Task<void> getEpisodeDownloadInfoList(const WebMessageModel &message);
    QCoro::Task<void> getFirstOpenTab(const WebMessageModel &message);

    QCoro::Task<void> executeOpenBook(WebMessageModel message);
    // callAppCallback(JSON.stringify({id, name, data})), the members in that order.
    QCoro::Task<void> reply(QJsonValue id, QString name, QJsonValue data);
    // The parameter's id as the replies carry it: its text, or the text "null".
    [[nodiscard]] static QJsonValue idText(const WebMessageModel &message);
    [[nodiscard]] static QJsonValue rawId(const WebMessageModel &message);
    [[nodiscard]] QString webHost() const;
    [[nodiscard]] library::ContentDeletion &deletion();
    // The login cookie's four values as the page reads them.
    [[nodiscard]] QByteArray userDataJson() const;
    void goTo(const QString &location, bool push = false);

    Container &m_container;
    MainWebviewController &m_controller;
    std::shared_ptr<OpenViewerAccess> m_viewer;
    PromptDialogs *m_dialogs;
    bool m_isProcessing = false;
    std::shared_ptr<library::OpenBookFlow> m_flow;
    std::unique_ptr<library::ContentDeletion> m_deletion;
};

} // namespace tindral::ui::webview
