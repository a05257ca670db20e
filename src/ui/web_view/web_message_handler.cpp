/*
 * Carries out what a page in the web view asks of the client and, for many requests, calls the
 * page back with the result. A request's function name selects a row of one table; the rows work
 * on the local database, the episode service, the open-book flow and the shell's state. The
 * handler can be destroyed while a row waits, so rows that use its members after a wait take a
 * QPointer first and test it afterwards. Work that must not hold up the message runs detached. An
 * exception that leaves an awaited row is logged, and the page gets no answer.
 */
#include "ui/web_view/web_message_handler.h"

#include "design/modal/dialog_presenter.h"
#include "library/download/book_download_state_notifier.h"
#include "library/files/content_deletion.h"
#include "library/files/storage_item.h"
#include "library/open/open_book_flow.h"
#include "library/state/library_state.h"
#include "library/state/shelf_cells.h"
#include "service/enums/gnb_tab.h"
#include "service/http/network_util.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/models/base/text_form.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/overlays.h"
#include "service/neighbours/session_preferences.h"
#include "service/neighbours/url_launcher.h"
#include "service/rest/content_repository.h"
#include "service/rest/rest_client.h"
#include "service/util/detached.h"
#include "shell/router/route_notifier.h"
#include "shell/router/routes.h"
#include "shell/session/login_state_notifier.h"
#include "shell/state/app_flags.h"
#include "shell/state/main_rail_state.h"
#include "storage/state/database_state_notifier.h"
#include "ui/drawer/member_logout.h"
#include "ui/shelf/shelf_book_sort.h"
#include "ui/web_view/open_viewer_access.h"
#include "ui/web_view/page_scripts.h"
#include "ui/web_view/selected_book_state.h"
#include "ui/web_view/web_url_rules.h"
#include "ui/web_view/web_view_settings.h"
#include "viewer/reports/user_act_state_notifier.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tindral::ui::webview {
namespace {

// getEpisodeCount reads nothing but the total, so the ordering has no effect on its result; the
// request just takes one.
constexpr auto kEpisodeCountOrdering = "sort_number";
// myshelf appends the library number straight after the last slash.
constexpr auto kLibraryPath = "/v4/library/";
constexpr auto kMyShelfFunction = "myShelf";

// The first element of a list, none when the list is absent or empty.
std::optional<QString> first(const std::optional<QList<QString>> &list)
{
    return list && !list->isEmpty() ? std::optional<QString>(list->first()) : std::nullopt;
}

// As first, but an empty list is an error of the message.
std::optional<QString> firstOfPresent(const std::optional<QList<QString>> &list, const char *key)
{
    // An absent list passes and gives none. Only a list that is present but empty throws, which
    // ends the message in handle's log line without a reply.
    if (list && list->isEmpty())
        throw std::invalid_argument(std::string(key) + " is an empty list");
    return first(list);
}

// None becomes JSON null, so a field without a value keeps its key in the reply instead of
// vanishing from it.
QJsonValue valueOr(const std::optional<qint64> &value) { return value ? QJsonValue(*value) : QJsonValue(); }
QJsonValue valueOr(const std::optional<QString> &value) { return value ? QJsonValue(*value) : QJsonValue(); }

QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

void logError(const std::exception &e) { PagoraLog::debug(u"Error: "_s + errorText(e) + u"\nStack: "_s); }

// Clears the open-book busy flag on every way out, exceptions included.
class ProcessingScope final
{
public:
    // The flag is a member of the handler, while this scope lives in a coroutine that can outlast
    // the handler. The QPointer tells the destructor whether the reference still points at
    // anything.
    ProcessingScope(QPointer<PageMessageHandler> handler, bool &flag)
        : m_handler(std::move(handler))
        , m_flag(flag)
    {
        m_flag = true;
    }
    ~ProcessingScope()
    {
        // With the handler gone, writing the flag would touch freed memory.
        if (m_handler)
            m_flag = false;
    }
    // With a copy, the first of the two to end would clear the flag while the other was still at
    // work.
    ProcessingScope(const ProcessingScope &) = delete;
    ProcessingScope &operator=(const ProcessingScope &) = delete;

private:
    QPointer<PageMessageHandler> m_handler;
    bool &m_flag;
};

} // namespace

// Indexed by the numeric value of WebMessageType, so the rows must stand in the order of that
// enum. A new type needs its row at the same position; two rows swapped here would compile and
// answer each other's messages.
const std::array<PageMessageHandler::Row, kWebMessageTypeCount> PageMessageHandler::kRows = {
    &PageMessageHandler::getBookDownloadInfoList,
    &PageMessageHandler::getBookDownloadInfo,
    &PageMessageHandler::bookListDownload,
    &PageMessageHandler::openBook,
    &PageMessageHandler::barcodeScan,
    &PageMessageHandler::deleteBookFile,
    &PageMessageHandler::webviewVisibility,
    &PageMessageHandler::getBookDownloadCount,
    &PageMessageHandler::logout,
    &PageMessageHandler::share,
    &PageMessageHandler::getSeriesDownloadCount,
    &PageMessageHandler::getEpisodeDownloadCount,
    &PageMessageHandler::newWindow,
    &PageMessageHandler::payment,
    &PageMessageHandler::youtubePlayed,
    &PageMessageHandler::download,
    &PageMessageHandler::reading,
    &PageMessageHandler::bookDownload,
    &PageMessageHandler::bookDetailBack,
    &PageMessageHandler::webviewClose,
    &PageMessageHandler::myshelf,
    &PageMessageHandler::closeingLibrary,
    &PageMessageHandler::themeSetting,
    &PageMessageHandler::getUserData,
    &PageMessageHandler::ma,
    &PageMessageHandler::episodeDownload,
    &PageMessageHandler::getEpisodeDownloadInfoList,
    &PageMessageHandler::getFirstOpenTab,
};

PageMessageHandler::PageMessageHandler(Container &container, MainWebviewController &controller, QObject *parent)
    : PageMessageHandler(container, controller, Options(), parent)
{
}

// A viewer passed in the options replaces the one derived from the container. The dialogs are only
// kept here; they are handed on when flow() first makes the open-book flow.
PageMessageHandler::PageMessageHandler(Container &container, MainWebviewController &controller, Options options,
                                       QObject *parent)
    : WebMessageHandler(parent)
    , m_container(container)
    , m_controller(controller)
    , m_viewer(options.viewer ? std::move(options.viewer) : std::shared_ptr<OpenViewerAccess>(viewerAccess(container)))
    , m_dialogs(options.dialogs)
{
}

PageMessageHandler::~PageMessageHandler() = default;

// Makes the flow on first use and then returns the same one. Callers that wait on it take
// shared_from_this() first: the handler may be destroyed during the wait, and the flow must stay
// alive until its own coroutine ends.
library::OpenBookFlow &PageMessageHandler::flow()
{
    if (!m_flow)
        m_flow = library::OpenBookFlow::create(m_container, this, m_dialogs);
    return *m_flow;
}

// Made on first use and owned by the handler alone, unlike the flow. deleteBookFile therefore
// tests its QPointer before each call.
library::ContentDeletion &PageMessageHandler::deletion()
{
    if (!m_deletion)
        m_deletion = std::make_unique<library::ContentDeletion>(m_container);
    return *m_deletion;
}

QString PageMessageHandler::webHost() const { return configuredHost(m_container, hostkeys::webHost); }

// Takes the message by value: the rows receive a reference to it, and this coroutine's frame keeps
// it alive for as long as the awaited row runs. Work that goes on after the row has returned needs
// its own copy, as executeOpenBook takes.
QCoro::Task<void> PageMessageHandler::handle(WebMessageModel message)
{
    const QString function = message.function.value_or(QString());
    const std::optional<WebMessageType> type = webMessageTypeFromName(function);
    if (!type) {
        PagoraLog::debug(u"Unknown function: "_s + function);
        PagoraLog::info(u"web message ignored: not a function of the pages"_s);
        co_return;
    }
    PagoraLog::debug(u"messageType "_s + enumName(*type) + u' ' + textOf(message.parameter));
    const QPointer<PageMessageHandler> self(this);
    try {
        // An exception thrown inside the row's coroutine is kept in its task and rethrown by the
        // co_await, so both belong inside the try. Failures of work that a row gave to runDetached
        // do not arrive here, since the row has already returned.
        QCoro::Task<void> running = (this->*kRows[std::size_t(*type)])(message);
        co_await running;
    } catch (const std::exception &e) {
        // The page's texts may carry the member's data: only the function and the failure.
        PagoraLog::info(u"web message %1 failed: %2"_s.arg(function, errorText(e)));
    }
}

// A missing id is answered as the four-letter text "null", not as JSON null. rawId is the variant
// that gives a real null; which one a row uses is visible to the page.
QJsonValue PageMessageHandler::idText(const WebMessageModel &message)
{
    const std::optional<QString> id = message.parameter ? message.parameter->id : std::nullopt;
    return QJsonValue(id.value_or(u"null"_s));
}

// Gives JSON null both when the message has no parameter and when the parameter has no id.
QJsonValue PageMessageHandler::rawId(const WebMessageModel &message)
{
    return message.parameter ? valueOr(message.parameter->id) : QJsonValue();
}

// Calls the page's reply function with a single argument, a string holding the JSON text of id,
// name and data. The page receives text and not an object. The data may be an object, a list, a
// bare true or false, a string or null, depending on the row.
QCoro::Task<void> PageMessageHandler::reply(QJsonValue id, QString name, QJsonValue data)
{
    json::OrderedObject body;
    body.insert(u"id"_s, id);
    body.insert(u"name"_s, name);
    body.insert(u"data"_s, data);
    QCoro::Task<void> calling
        = m_controller.callPageFunction(QLatin1String(kReplyFunction), QJsonArray{QString::fromUtf8(body.toText())});
    co_await calling;
}

void PageMessageHandler::goTo(const QString &location, bool push)
{
    // The router is looked up with find because it may not be there; the request then ends in a
    // log line and the page stays where it is.
    auto *routes = m_container.find<shell::RouteNotifier>();
    if (!routes) {
        PagoraLog::info(u"web message: no router for "_s + location);
        return;
    }
    if (push)
        routes->router()->push(location);
    else
        routes->router()->go(location);
}

// --- Helpers ---

QList<BookModel> PageMessageHandler::getDownloadedBookList(const std::optional<QString> &sort, qint64 page)
{
    QList<BookModel> books = m_container.read<storage::DatabaseStateNotifier>().getBooks();
    // The page number only decides whether there is anything to return; the list is not cut into
    // pages. Page 1 gives 0 >= size, which is true only with no books. Page 2 needs more than
    // kBooksPerPage books, and then the whole sorted list comes back.
    if ((page - 1) * kBooksPerPage >= books.size())
        return {};
    sortShelfBooks(books, sort.value_or(QString()), QDateTime::currentDateTime());
    // Reading the list also publishes its size to the offline count, so the rows that call this
    // change shared state as well as answer.
    m_container.read<library::OfflineBookCountState>().setValue(int(books.size()));
    return books;
}

// Asks for page 1 with one entry per page, because the total comes in the list's count field
// whatever the page size. A failed request and a reply without a count both give 0, so a caller
// cannot tell them from a book without episodes.
QCoro::Task<qint64> PageMessageHandler::getEpisodeCount(QString bookSeq)
{
    try {
        const ContentRepository content = contentRepositoryProvider(m_container);
        QCoro::Task<BookEpisodeListModel> fetching = content.getEpisodes(
            configuredHost(m_container, hostkeys::apisHost), bookSeq, QLatin1String(kEpisodeCountOrdering), 1, 1);
        const BookEpisodeListModel list = co_await fetching;
        co_return list.count.value_or(0);
    } catch (const std::exception &e) {
        logError(e);
        co_return 0;
    }
}

// Answers from the local database alone. A stored row is what makes an episode count as
// downloaded, so is_download is always true here and an episode without a row gives none. The two
// series fields are fixed at 0.
std::optional<json::OrderedObject> PageMessageHandler::getLocalEpisodeInfo(const QString &episodeUuid)
{
    const std::optional<EpisodeModel> episode
        = m_container.read<storage::DatabaseStateNotifier>().getEpisode(episodeUuid);
    if (!episode)
        return std::nullopt;
    json::OrderedObject info;
    info.insert(u"book_seq"_s, valueOr(episode->bookId));
    info.insert(u"expire_day"_s, valueOr(episode->expireDDay));
    info.insert(u"read_percent"_s, valueOr(episode->readPercent));
    info.insert(u"series_count"_s, 0);
    info.insert(u"series_download_count"_s, 0);
    info.insert(u"is_download"_s, true);
    return info;
}

// Fetches one page of the book's episodes from the service and keeps the uuids that also have a
// row in the local database, in the service's order. None means the list could not be had; an
// empty list means that nothing on that page is stored.
QCoro::Task<std::optional<QStringList>> PageMessageHandler::getDownloadedEpisodeUuids(QString bookSeq, qint64 page,
                                                                                      qint64 size, QString sort)
{
    try {
        const ContentRepository content = contentRepositoryProvider(m_container);
        QCoro::Task<BookEpisodeListModel> fetching
            = content.getEpisodes(configuredHost(m_container, hostkeys::apisHost), bookSeq, sort, page, size);
        const BookEpisodeListModel list = co_await fetching;
        if (!list.results)
            co_return std::nullopt;
        auto &database = m_container.read<storage::DatabaseStateNotifier>();
        QStringList uuids;
        for (const BookEpisodeModel &listed : *list.results) {
            // One entry without a uuid spoils the whole page: the throw is caught below and turns
            // the result into none, not into a shorter list.
            if (!listed.episodeUuid)
                throw std::invalid_argument("a listed episode has no uuid");
            if (const std::optional<EpisodeModel> stored = database.getEpisode(*listed.episodeUuid))
                uuids.append(stored->episodeUuid.value_or(QString()));
        }
        co_return uuids;
    } catch (const std::exception &e) {
        logError(e);
        co_return std::nullopt;
    }
}

// Takes the address by value because callers run it detached, after the message it came from may
// be gone. Addresses that loadableUrl turns down are dropped with a log line that leaves the
// address out.
QCoro::Task<void> PageMessageHandler::openExternalUrl(QString url)
{
    const std::optional<QUrl> target = loadableUrl(url);
    if (!target) {
        PagoraLog::info(u"web message: only http and https addresses open in the browser"_s);
        co_return;
    }
    m_container.read<platform::UrlLauncher>().open(*target);
}

// Holds the member's login values in the form of the login cookie; getUserData passes this text to
// the page.
QByteArray PageMessageHandler::userDataJson() const
{
    return scripts::loginCookieValue(shell::loginCookieValues(m_container));
}

// --- Rows ---

QCoro::Task<void> PageMessageHandler::getBookDownloadInfoList(const WebMessageModel &message)
{
    const std::optional<MessageModel> &parameter = message.parameter;
    // A missing parameter or page number counts as page 1. A page past the end gives an empty
    // list, which is still sent as a reply.
    const QList<BookModel> books = getDownloadedBookList(parameter ? parameter->sort : std::nullopt,
                                                         parameter ? parameter->page.value_or(1) : 1);
    QJsonArray list;
    for (const BookModel &book : books) {
        // A book without a read percentage is sent as 0, while the other optional fields go out as
        // null.
        list.append(QJsonObject{
            {u"book_seq"_s, valueOr(book.bookId)},
            {u"expire_day"_s, valueOr(book.expireDDay)},
            {u"read_percent"_s, book.readPercent.value_or(0)},
            {u"series_count"_s, valueOr(book.seriesCount)},
            {u"is_download"_s, true},
        });
    }
    QCoro::Task<void> replying = reply(idText(message), message.function.value_or(QString()), list);
    co_await replying;
}

QCoro::Task<void> PageMessageHandler::getBookDownloadInfo(const WebMessageModel &message)
{
    const QString name = message.function.value_or(QString());
    // Both lists are checked before either is used, so an empty book_seq list fails the message
    // even when an episode uuid is present.
    const std::optional<QString> bookSeq
        = message.parameter ? firstOfPresent(message.parameter->bookSeq, "book_seq") : std::nullopt;
    const std::optional<QString> uuid
        = message.parameter ? firstOfPresent(message.parameter->episodeUuid, "episode_uuid") : std::nullopt;
    // An episode uuid takes precedence over the book number. An episode that is not stored is
    // answered with null data, so the page still hears back.
    if (uuid) {
        const std::optional<json::OrderedObject> info = getLocalEpisodeInfo(*uuid);
        QCoro::Task<void> replying = reply(idText(message), name, info ? QJsonValue(info->toObject()) : QJsonValue());
        co_await replying;
        co_return;
    }
    if (!bookSeq)
        co_return;
    // Reached with a book number only. A book with stored episodes is answered by comparing
    // counts; any other is looked up among the stored books, and the reply then has different
    // fields.
    const QJsonValue id = idText(message);
    const QPointer<PageMessageHandler> self(this);
    auto &database = m_container.read<storage::DatabaseStateNotifier>();
    const QList<EpisodeModel> episodes = database.getEpisodes(*bookSeq).value_or(QList<EpisodeModel>());
    if (!episodes.isEmpty()) {
        // The total comes from the service and the downloaded number from the database. With 12
        // stored and a total of 12, is_download is true; with 3 stored and a failed request the
        // total is 0, and 0 == 3 makes it false.
        QCoro::Task<qint64> counting = getEpisodeCount(*bookSeq);
        const qint64 total = co_await counting;
        if (!self)
            co_return;
        const qint64 downloaded = episodes.size();
        const QJsonObject data{
            {u"book_seq"_s, *bookSeq},
            {u"episode_count"_s, total},
            {u"episode_download_count"_s, downloaded},
            {u"is_download"_s, total == downloaded},
        };
        QCoro::Task<void> replying = reply(id, name, data);
        co_await replying;
        co_return;
    }
    std::optional<json::OrderedObject> found;
    // Compares through the book's JSON form, the same form the fields below are read from. The
    // book number must match as text, since it is wrapped in a QJsonValue made from a string.
    for (const BookModel &book : getDownloadedBookList(std::nullopt, 1)) {
        json::OrderedObject form = book.toJson();
        if (form.value(u"book_seq"_s) == QJsonValue(*bookSeq)) {
            found = std::move(form);
            break;
        }
    }
    qint64 seriesCount = 0;
    // Only a numeric series number is counted. For a book outside a series, or one not found, the
    // count stays 0.
    if (found && found->value(u"series_master_seq"_s).isDouble())
        seriesCount = database.countBooksBySeries(qint64(found->value(u"series_master_seq"_s).toDouble()));
    // Turns both "no such book" and "no such key" into null. An undefined QJsonValue is not a
    // value that JSON can carry, so it must not reach the reply.
    const auto member = [&found](const QString &key) {
        const QJsonValue value = found ? found->value(key) : QJsonValue();
        return value.isUndefined() ? QJsonValue() : value;
    };
    json::OrderedObject data;
    data.insert(u"book_seq"_s, member(u"book_seq"_s));
    // The book's own form calls this expire_d_day, but the page reads expire_day.
    data.insert(u"expire_day"_s, member(u"expire_d_day"_s));
    data.insert(u"read_percent"_s, member(u"read_percent"_s));
    data.insert(u"series_count"_s, member(u"series_count"_s));
    data.insert(u"series_download_count"_s, seriesCount);
    data.insert(u"is_download"_s, found.has_value());
    QCoro::Task<void> replying = reply(id, name, data.toObject());
    co_await replying;
}

QCoro::Task<void> PageMessageHandler::bookListDownload(const WebMessageModel &message)
{
    const std::optional<MessageModel> &parameter = message.parameter;
    // A parameter without books is an error, while a message with no parameter at all goes on with
    // an empty list and is answered with false.
    if (parameter && !parameter->books)
        throw std::invalid_argument("bookListDownload without books");
    const QList<MsgBooksModel> books = parameter ? *parameter->books : QList<MsgBooksModel>();
    for (const MsgBooksModel &book : books) {
        // One book of a mobile-only type stops the whole request, even when the others could be
        // downloaded. The member sees a single notice, nothing is fetched and the page gets no
        // reply. The check runs before any download starts for that reason.
        if (book.fileTypeCode
            && std::find(kMobileOnlyFileTypeCodes.begin(), kMobileOnlyFileTypeCodes.end(), *book.fileTypeCode)
                != kMobileOnlyFileTypeCodes.end()) {
            auto *presenter = m_container.find<design::DialogPresenter>();
            if (!presenter) {
                PagoraLog::info(u"web message: no dialogs for the mobile-only notice"_s);
                co_return;
            }
            design::TextModalSpec spec;
            spec.title = QString::fromUtf8(kMobileOnlyTitle);
            spec.subtitle = QString::fromUtf8(kMobileOnlyMessage);
            spec.type = design::ModalType::primaryOneButton;
            QCoro::Task<design::ModalResult> showing = presenter->showTextModal(spec);
            co_await showing;
            co_return;
        }
    }
    const QJsonValue id = rawId(message);
    const QPointer<PageMessageHandler> self(this);
    const std::shared_ptr<library::OpenBookFlow> flow = this->flow().shared_from_this();
    bool result = false;
    // Several books, or a single one marked as a series, go to the flow together. A single
    // ordinary book takes the branch below, where its fields choose between all episodes, one
    // episode and the book itself.
    if (books.size() >= 2 || (books.size() == 1 && books.first().isSeries.value_or(false))) {
        QList<std::shared_ptr<DownloadBookModel>> items;
        for (const MsgBooksModel &book : books) {
            items.append(std::make_shared<DownloadBookModel>(
                DownloadBookModel::request(book.bookSeq, book.episodeUuid, book.isEpisode)));
        }
        QCoro::Task<bool> downloading = flow->downloadBooks(items);
        result = co_await downloading;
    } else {
        // An empty list sent by the page is an error; the empty list that stands for a missing
        // parameter passes and leaves the result false.
        if (parameter && books.isEmpty())
            throw std::invalid_argument("bookListDownload with an empty book list");
        const std::optional<MsgBooksModel> only = books.isEmpty() ? std::nullopt : std::optional(books.first());
        // The order matters. An entry marked as episodes with a book number means all episodes of
        // that book, even if it also carries a uuid. Without that mark a uuid selects one episode,
        // and the book number alone comes last.
        if (only && only->isEpisode.value_or(false) && only->bookSeq) {
            QCoro::Task<bool> downloading = flow->downloadAllEpisodes(*only->bookSeq);
            result = co_await downloading;
        } else if (only && only->episodeUuid) {
            QCoro::Task<bool> downloading = flow->openEpisode(*only->episodeUuid, {.isDownloadOnly = true});
            result = co_await downloading;
        } else if (only && only->bookSeq) {
            QCoro::Task<bool> downloading = flow->openBookBySeq(*only->bookSeq, {.isDownloadOnly = true});
            result = co_await downloading;
        }
    }
    if (!self)
        co_return;
    // The data is a bare true or false here, not an object with a field as in episodeDownload.
    QCoro::Task<void> replying = reply(id, u"bookListDownload"_s, result);
    co_await replying;
}

// Starts the opening detached, so the message is finished while the book still loads. A QCoro task
// runs at once up to its first suspension, so m_isProcessing is already set when this returns and
// a second click finds it.
QCoro::Task<void> PageMessageHandler::openBook(const WebMessageModel &message)
{
    if (!m_isProcessing) {
        runDetached(executeOpenBook(message), u"openBook"_s);
        co_return;
    }
    PagoraLog::debug(u"openBook is already processing, ignoring duplicate request"_s);
    // The repeated request is dropped in either case; the member is told only when a download is
    // what keeps the client busy.
    if (library::isBusy(m_container.read<library::BookDownloadStateNotifier>().downloadState()))
        showToastDetached(m_container, QString::fromUtf8(kBusyToast));
}

// Takes the message by value because it runs detached, after handle and its copy of the message
// are gone.
QCoro::Task<void> PageMessageHandler::executeOpenBook(WebMessageModel message)
{
    PagoraLog::debug(u"_executeOpenBook 시작: "_s + QString::number(QDateTime::currentMSecsSinceEpoch()));
    const QPointer<PageMessageHandler> self(this);
    ProcessingScope processing(self, m_isProcessing);
    PagoraLog::debug(u"openBook 처리 시작 - callAppCallback 전송 전"_s);
    const std::optional<MessageModel> &parameter = message.parameter;
    // A parameter without id gets no reply, whatever the outcome.
    const bool replies = !parameter || parameter->id;
    // Read up front, outside the try, so that the failure reply at the end can still use it.
    const QJsonValue id = rawId(message);
    const QString name = u"openBook"_s;
    bool failed = false;
    try {
        // An empty list counts as a missing value here, unlike in getBookDownloadInfo, where it is
        // an error.
        const std::optional<QString> uuid = parameter ? first(parameter->episodeUuid) : std::nullopt;
        const std::optional<QString> bookSeq = parameter ? first(parameter->bookSeq) : std::nullopt;
        const std::optional<QString> location = parameter ? parameter->location : std::nullopt;
        const std::shared_ptr<OpenViewerAccess> viewer = m_viewer;
        const QString openId = viewer->openId();
        // When the wanted book or episode is already open and a location is given, the viewer only
        // moves there. The open id may be an episode uuid or a book number, so it is compared with
        // both. Without a location, or with another title open, the request goes through the flow.
        if (location && viewer->isOpen() && ((uuid && openId == *uuid) || (bookSeq && openId == *bookSeq))) {
            QCoro::Task<void> moving = viewer->display(*location);
            co_await moving;
        } else if (!uuid) {
            // With neither a uuid nor a book number there is nothing to open. The throw is caught
            // in this method, so the page is answered with false instead of silence.
            if (!bookSeq)
                throw std::invalid_argument("openBook without book_seq");
            const std::shared_ptr<library::OpenBookFlow> flow = this->flow().shared_from_this();
            QCoro::Task<bool> opening = flow->openBookBySeq(*bookSeq, {.location = location.value_or(QString())});
            co_await opening;
        } else {
            const std::shared_ptr<library::OpenBookFlow> flow = this->flow().shared_from_this();
            QCoro::Task<bool> opening = flow->openEpisode(*uuid, {.location = location.value_or(QString())});
            co_await opening;
        }
        if (!self)
            co_return;
        PagoraLog::debug(u"webMessage.parameter?.id : "_s + id.toString(u"null"_s));
        if (replies) {
            QCoro::Task<void> replying = reply(id, name, QJsonObject{{u"book_seq"_s, valueOr(bookSeq)}});
            co_await replying;
        }
    } catch (const std::exception &e) {
        logError(e);
        // C++ allows no co_await inside a catch block, so the failure is only noted here and the
        // reply is sent after it.
        failed = true;
    }
    if (failed && self && replies) {
        QCoro::Task<void> replying = reply(id, name, false);
        co_await replying;
    }
    PagoraLog::debug(u"openBook 처리 완료 - callAppCallback 전송 후"_s);
}

QCoro::Task<void> PageMessageHandler::barcodeScan(const WebMessageModel &)
{
    PagoraLog::debug(u"PCV 바코드쪽 미구현"_s);
    co_return;
}

QCoro::Task<void> PageMessageHandler::deleteBookFile(const WebMessageModel &message)
{
    const QList<MsgBooksModel> books
        = message.parameter && message.parameter->books ? *message.parameter->books : QList<MsgBooksModel>();
    // Every id names files: all are checked before anything is removed.
    for (const MsgBooksModel &book : books) {
        // An entry without a book number is skipped here and again in the deleting loop; both
        // loops must skip the same entries, or an unchecked id could reach the deletion.
        if (!book.bookSeq)
            continue;
        if (!library::isPlainName(*book.bookSeq) || (book.episodeUuid && !library::isPlainName(*book.episodeUuid)))
            throw library::InvalidStorageIdError(
                book.episodeUuid && !library::isPlainName(*book.episodeUuid) ? *book.episodeUuid : *book.bookSeq);
    }
    const QJsonValue id = idText(message);
    const QPointer<PageMessageHandler> self(this);
    for (const MsgBooksModel &book : books) {
        if (!book.bookSeq)
            continue;
        // The handler may have been destroyed while the previous entry was being deleted, and
        // deletion() is one of its members, so the test is made on each turn.
        if (!self)
            co_return;
        library::ContentDeletion &files = deletion();
        // Neither a uuid nor the episode mark means the whole book. The mark means all episodes of
        // the book, even if a uuid is present. What remains must have a uuid, so reading it in the
        // last branch needs no test.
        if (!book.episodeUuid && !book.isEpisode.value_or(false)) {
            QCoro::Task<void> deleting = files.deleteBook(*book.bookSeq, ViewerRows::deleted);
            co_await deleting;
        } else if (book.isEpisode.value_or(false)) {
            QCoro::Task<void> deleting = files.deleteBookEpisodes(*book.bookSeq);
            co_await deleting;
        } else {
            QCoro::Task<void> deleting = files.deleteEpisode(*book.episodeUuid);
            co_await deleting;
        }
    }
    if (!self)
        co_return;
    // Reached only when no deletion threw. After a failure part way, earlier entries stay deleted,
    // the page gets no reply and the selection is kept.
    QCoro::Task<void> replying
        = reply(id, message.function.value_or(QString()), QJsonObject{{u"is_delete_yn"_s, true}});
    co_await replying;
    // Tested again because the reply was another wait.
    if (self)
        m_container.read<SelectedBookState>().setValue({});
}

QCoro::Task<void> PageMessageHandler::webviewVisibility(const WebMessageModel &message)
{
    // The data goes out as a string with the braces put around the viewer's text, not as a JSON
    // object.
    const QString state = u"{"_s + m_viewer->windowText() + u"}"_s;
    QCoro::Task<void> replying = reply(idText(message), message.function.value_or(QString()), state);
    co_await replying;
}

QCoro::Task<void> PageMessageHandler::getBookDownloadCount(const WebMessageModel &message)
{
    const qsizetype count = m_container.read<storage::DatabaseStateNotifier>().getBooks().size();
    QCoro::Task<void> replying
        = reply(idText(message), message.function.value_or(QString()), QJsonObject{{u"count"_s, count}});
    co_await replying;
}

QCoro::Task<void> PageMessageHandler::logout(const WebMessageModel &)
{
    // The session is looked up only to learn whether a member is logged in; memberLogout works
    // from the container and runs detached.
    auto *session = m_container.find<SessionLogout>();
    if (!session) {
        PagoraLog::info(u"web message logout: no member session"_s);
        co_return;
    }
    runDetached(drawer::memberLogout(m_container), u"logout"_s);
}

QCoro::Task<void> PageMessageHandler::share(const WebMessageModel &message)
{
    const QString url = message.parameter ? message.parameter->url.value_or(QString()) : QString();
    runDetached(openExternalUrl(url), u"share"_s);
    co_return;
}

QCoro::Task<void> PageMessageHandler::getSeriesDownloadCount(const WebMessageModel &message)
{
    // Without a series number the message fails and is not answered. getEpisodeDownloadCount
    // differs: it returns quietly when its book number is missing.
    if (!message.parameter || !message.parameter->seriesMasterSeq)
        throw std::invalid_argument("getSeriesDownloadCount without series_master_seq");
    const qint64 count
        = m_container.read<storage::DatabaseStateNotifier>().countBooksBySeries(*message.parameter->seriesMasterSeq);
    QCoro::Task<void> replying = reply(idText(message), message.function.value_or(QString()),
                                       QJsonObject{{u"series_download_count"_s, count}});
    co_await replying;
}

QCoro::Task<void> PageMessageHandler::getEpisodeDownloadCount(const WebMessageModel &message)
{
    const std::optional<QString> bookSeq = message.parameter ? first(message.parameter->bookSeq) : std::nullopt;
    if (!bookSeq)
        co_return;
    const std::optional<QList<EpisodeModel>> episodes
        = m_container.read<storage::DatabaseStateNotifier>().getEpisodes(*bookSeq);
    // A book without an episode list in the database is answered as 0.
    const qsizetype count = episodes ? episodes->size() : 0;
    QCoro::Task<void> replying = reply(idText(message), message.function.value_or(QString()),
                                       QJsonObject{{u"episode_download_count"_s, count}});
    co_await replying;
}

QCoro::Task<void> PageMessageHandler::newWindow(const WebMessageModel &message)
{
    if (message.parameter && message.parameter->url)
        runDetached(openExternalUrl(*message.parameter->url), u"newWindow"_s);
    co_return;
}

QCoro::Task<void> PageMessageHandler::payment(const WebMessageModel &message)
{
    const QString path = message.parameter ? message.parameter->url.value_or(QString()) : QString();
    const QString host = webHost();
    // One leading slash and nothing that moves the address elsewhere: "//host", "/\host" and
    // "user@host" forms all leave the web host in some parser.
    const bool plainPath
        = path.startsWith(u'/') && !path.startsWith(u"//"_s) && !path.contains(u'\\') && !path.contains(u'@');
    const QUrl target(host + path);
    if (!plainPath || !target.isValid() || !isOnWebHost(target, host)) {
        PagoraLog::info(u"web message payment refused: the address leaves the web host"_s);
        co_return;
    }
    const QPointer<PageMessageHandler> self(this);
    QCoro::Task<std::optional<QString>> asking = NetworkUtil::getSsoUrl(m_container, host + path);
    const std::optional<QString> sso = co_await asking;
    // Without a sign-on address nothing changes: no browser opens, and the tab and page stay as
    // they are.
    if (!self || !sso)
        co_return;
    // The payment goes on in the browser, while the client returns to the home tab and loads the
    // start page of the web host.
    runDetached(openExternalUrl(*sso), u"payment"_s);
    m_container.read<shell::MainRailState>().setTab(GnbTab::home);
    goTo(shell::routes::mainWebview);
    runDetached(m_controller.openPage(host), u"openPage"_s);
}

QCoro::Task<void> PageMessageHandler::youtubePlayed(const WebMessageModel &)
{
    const QPointer<PageMessageHandler> self(this);
    QCoro::Task<void> running = m_controller.runJavaScript(QLatin1String(kYoutubePlayedScript));
    co_await running;
    // The full-screen state is set only after the script has run, and only if the handler outlived
    // that wait.
    if (self)
        m_container.read<shell::FullScreenState>().setValue(true);
}

QCoro::Task<void> PageMessageHandler::download(const WebMessageModel &message)
{
    if (!message.parameter || !message.parameter->contentSeq)
        throw std::invalid_argument("download without content_seq");
    const std::shared_ptr<library::OpenBookFlow> flow = this->flow().shared_from_this();
    // The lambda captures nothing and takes the flow and number as parameters. Parameters are
    // copied into the coroutine's frame, whereas captures would die with the temporary lambda at
    // the end of this statement, while the download is still running.
    runDetached(
        [](std::shared_ptr<library::OpenBookFlow> flow, QString seq) -> QCoro::Task<void> {
            QCoro::Task<bool> opening = flow->openBookBySeq(seq, {.isDownloadOnly = true});
            co_await opening;
        }(flow, *message.parameter->contentSeq),
        u"download"_s);
    co_return;
}

QCoro::Task<void> PageMessageHandler::reading(const WebMessageModel &message)
{
    if (!message.parameter || !message.parameter->contentSeq)
        throw std::invalid_argument("reading without content_seq");
    const std::shared_ptr<library::OpenBookFlow> flow = this->flow().shared_from_this();
    // Built like download, with parameters in place of captures for the same reason, but opens the
    // book instead of only fetching it.
    runDetached(
        [](std::shared_ptr<library::OpenBookFlow> flow, QString seq) -> QCoro::Task<void> {
            QCoro::Task<bool> opening = flow->openBookBySeq(seq, {});
            co_await opening;
        }(flow, *message.parameter->contentSeq),
        u"reading"_s);
    co_return;
}

QCoro::Task<void> PageMessageHandler::bookDownload(const WebMessageModel &message)
{
    const std::optional<MessageModel> &parameter = message.parameter;
    const std::shared_ptr<library::OpenBookFlow> flow = this->flow().shared_from_this();
    // A content_seq is taken as a series and downloaded detached; it wins over book_seq. Otherwise
    // the episodes of a book are downloaded, and only if the message marks them as such. Anything
    // else does nothing, and the page gets no reply in any of these cases.
    if (parameter && parameter->contentSeq) {
        runDetached(flow->downloadSeries(*parameter->contentSeq), u"downloadSeries"_s);
        co_return;
    }
    const std::optional<QString> bookSeq = parameter ? first(parameter->bookSeq) : std::nullopt;
    if (parameter && parameter->isEpisode.value_or(false) && bookSeq) {
        QCoro::Task<bool> downloading = flow->downloadBooks(
            {std::make_shared<DownloadBookModel>(DownloadBookModel::request(*bookSeq, std::nullopt, true))});
        co_await downloading;
    }
}

QCoro::Task<void> PageMessageHandler::bookDetailBack(const WebMessageModel &)
{
    runDetached(m_controller.runJavaScript(QLatin1String(kHistoryBackScript)), u"bookDetailBack"_s);
    co_return;
}

QCoro::Task<void> PageMessageHandler::webviewClose(const WebMessageModel &)
{
    runDetached(m_controller.openPage(url(GnbTab::home, webHost())), u"openPage"_s);
    co_return;
}

QCoro::Task<void> PageMessageHandler::myshelf(const WebMessageModel &message)
{
    const std::optional<QString> library = message.parameter ? message.parameter->librarySeq : std::nullopt;
    // Uses the production host, not the configured one that webHost() gives. Without a library
    // number the address ends in "/v4/library/null", while the callback below carries a real null.
    runDetached(m_controller.openPage(productionWebHost() + QLatin1String(kLibraryPath) + library.value_or(u"null"_s)),
                u"openPage"_s);
    const QJsonObject callback{
        {u"funcName"_s, QLatin1String(kMyShelfFunction)},
        {u"params"_s, QJsonObject{{u"library_seq"_s, valueOr(library)}}},
    };
    const QPointer<PageMessageHandler> self(this);
    // Goes through the same page function as reply, but the object has funcName and params in
    // place of id, name and data.
    QCoro::Task<void> calling = m_controller.callPageFunction(
        QLatin1String(kReplyFunction),
        QJsonArray{QString::fromUtf8(QJsonDocument(callback).toJson(QJsonDocument::Compact))});
    co_await calling;
    if (!self)
        co_return;
    const auto *prefs = m_container.find<SessionPreferences>();
    // The shelf tab is selected only when the page asks for the library that the session
    // preferences hold; for another library the tab stays as it is.
    if (prefs && prefs->getLibrarySeq() == library)
        m_container.read<shell::MainRailState>().setTab(GnbTab::shelf);
}

QCoro::Task<void> PageMessageHandler::closeingLibrary(const WebMessageModel &)
{
    // Both the rail tab and the shelf's inner tab are set before the route changes, so the shelf
    // page finds them in place when it appears.
    m_container.read<shell::MainRailState>().setTab(GnbTab::shelf);
    m_container.read<library::MyShelfTabState>().setTab(library::MyShelfTabs::all);
    goTo(shell::routes::myShelfAll);
    co_return;
}

QCoro::Task<void> PageMessageHandler::themeSetting(const WebMessageModel &)
{
    // Pushes the page instead of replacing the route with go, as closeingLibrary does.
    goTo(shell::routes::darkModeSetting, true);
    co_return;
}

QCoro::Task<void> PageMessageHandler::getUserData(const WebMessageModel &)
{
    // The member's session travels as an argument of the page call: never in a log line.
    runDetached(
        m_controller.callPageFunction(QLatin1String(kUserDataFunction), QJsonArray{QString::fromUtf8(userDataJson())}),
        u"getUserData"_s);
    co_return;
}

QCoro::Task<void> PageMessageHandler::ma(const WebMessageModel &message)
{
    const QJsonValue body
        = message.parameter && message.parameter->body ? QJsonValue(*message.parameter->body) : QJsonValue();
    // Only an object shows up in this line; a body of another kind is logged as {}. The body is
    // passed on below unchanged, null included.
    PagoraLog::debug(u"web message MA : "_s
                     + QString::fromUtf8(QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)));
    QCoro::Task<void> sending = m_container.read<viewer::UserActStateNotifier>().userActMa(body);
    co_await sending;
}

QCoro::Task<void> PageMessageHandler::episodeDownload(const WebMessageModel &message)
{
    const std::optional<QString> uuid = message.parameter ? first(message.parameter->episodeUuid) : std::nullopt;
    const QJsonValue id = idText(message);
    const QString name = message.function.value_or(QString());
    bool result = false;
    const QPointer<PageMessageHandler> self(this);
    // Without a uuid nothing is downloaded, but the page is still answered, with is_download
    // false.
    if (uuid) {
        const std::shared_ptr<library::OpenBookFlow> flow = this->flow().shared_from_this();
        QCoro::Task<bool> downloading = flow->openEpisode(*uuid, {.isDownloadOnly = true});
        result = co_await downloading;
    }
    if (!self)
        co_return;
    QCoro::Task<void> replying = reply(id, name, QJsonObject{{u"is_download"_s, result}});
    co_await replying;
}

QCoro::Task<void> PageMessageHandler::getEpisodeDownloadInfoList(const WebMessageModel &message)
{
    const std::optional<MessageModel> &parameter = message.parameter;
    const std::optional<QString> bookSeq = parameter ? first(parameter->bookSeq) : std::nullopt;
    // Testing bookSeq first also covers a missing parameter, since bookSeq is then none and the
    // later tests are not evaluated. If any of the four values is missing, the page gets no reply.
    if (!bookSeq || !parameter->sort || !parameter->page || !parameter->size)
        co_return;
    const QJsonValue id = idText(message);
    const QString name = message.function.value_or(QString());
    const QPointer<PageMessageHandler> self(this);
    QCoro::Task<std::optional<QStringList>> listing
        = getDownloadedEpisodeUuids(*bookSeq, *parameter->page, *parameter->size, *parameter->sort);
    const std::optional<QStringList> uuids = co_await listing;
    if (!self)
        co_return;
    // Stays null when the list could not be fetched, so the page can tell that from an empty list,
    // which means no episode on that page is stored.
    QJsonValue data;
    if (uuids) {
        QJsonArray list;
        for (const QString &uuid : *uuids)
            list.append(QJsonObject{{u"episode_uuid"_s, uuid}});
        data = list;
    }
    QCoro::Task<void> replying = reply(id, name, data);
    co_await replying;
}

QCoro::Task<void> PageMessageHandler::getFirstOpenTab(const WebMessageModel &message)
{
    const std::optional<LastReadModel> &lastRead
        = m_container.read<library::LibraryLastReadBookStateNotifier>().state();
    // The choice follows the last reading: an episode gives "story", while a whole book, or no
    // reading at all, gives "viewfinder".
    const QString menu = lastRead && lastRead->episode ? u"story"_s : u"viewfinder"_s;
    QCoro::Task<void> replying
        = reply(idText(message), message.function.value_or(QString()), QJsonObject{{u"menu_id"_s, menu}});
    co_await replying;
}

} // namespace tindral::ui::webview
