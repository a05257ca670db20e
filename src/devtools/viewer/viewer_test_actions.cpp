/*
 * Runs one manual check per labelled button: REST calls with fixed test ids, a font listing, a
 * look into the open viewer window, and dialogs or windows to inspect by eye. A label goes through
 * runButton() and the kButtons table to a member function, and most of these hand the work to a
 * free coroutine in the unnamed namespace. Each check collects its output in a local DebugLines
 * and returns those lines. A std::exception from the tested call is caught next to that call and
 * becomes a line as well. Repositories and notifiers are reached through the container, so a null
 * container is handled before it is used.
 */
#include "devtools/viewer/viewer_test_actions.h"

#include "design/design_system.h"
#include "design/modal/dialog_presenter.h"
#include "design/theme/theme_mode_notifier.h"
#include "devtools/common/debug_lines.h"
#include "devtools/dev_test_data.h"
#include "library/open/open_book_flow.h"
#include "platform/font_list.h"
#include "service/http/service_hosts.h"
#include "service/rest/library_repository.h"
#include "service/rest/rest_client.h"
#include "service/rest/viewer_repository.h"
#include "service/util/detached.h"
#include "ui/dialogs/prompt_modals.h"
#include "viewer/window/viewer_web_view_state_notifier.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::devtools {
namespace {

// In the order of the section on screen.
const TestButton<ViewerTestActions> kButtons[] = {
    {"download call", &ViewerTestActions::onTapViewerDownloadApiCall},
    {"pdfSavingNote call", &ViewerTestActions::onTapViewerPdfSavingNoteApiCall},
    {"pdfLastPage call", &ViewerTestActions::onTapViewerPdfLastPageApiCall},
    {"pdfBookmark call", &ViewerTestActions::onTapViewerPdfBookmarkAiCall},
    {"viewerReadingBookLog call", &ViewerTestActions::onTapViewerReadingBookLogAiCall},
    {"getViewer call", &ViewerTestActions::onTapGetViewer},
    {"postViewer call", &ViewerTestActions::onTapPostViewer},
    {"viewerHistory call", &ViewerTestActions::onTapViewerHistory},
    {"log call", &ViewerTestActions::onTapViewerLog},
    {"ViewerNext call", &ViewerTestActions::onTapViewerNextApiCall},
    {"Print Font", &ViewerTestActions::printFont},
    {"Viewer transaction", &ViewerTestActions::onTapViewerTransaction},
    {"Viewer state", &ViewerTestActions::onTapViewerState},
    {"open episode", &ViewerTestActions::openEpisodeData},
    {"open pay modal", &ViewerTestActions::openPayModal},
    {"open agree dialog", &ViewerTestActions::openAgreeDialog},
    {"open Webtoon viewer", &ViewerTestActions::openTestViewerWindow},
};

constexpr auto kOpenMode = "open";
constexpr auto kTransactionKind = "book";

QString jsonText(const QJsonValue &value)
{
    // QJsonObject::value() gives Undefined for a missing key, so an absent location prints as
    // null, the same as an explicit JSON null.
    if (value.isUndefined())
        return u"null"_s;
    // Wrapped, so that a bare value is written as JSON too.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Cuts off the two brackets of the wrapping array: the value 0.5 is written as [0.5], five
    // bytes, and mid(1, 3) leaves 0.5. Cutting before decoding works because each bracket is one
    // byte in UTF-8.
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

// The parameters are taken by value because the coroutine frame must own them while the dialog is
// open. The handler text is used just for the failure line, to tell which button it belongs to.
QCoro::Task<QStringList> showDevModal(Container *container, design::ModalSpec spec, QString handler)
{
    DebugLines log;
    // A null container and a container without a presenter end in the same branch: one line with
    // the file name of the component, such as AgreeScreen.qml, and no dialog.
    design::DialogPresenter *presenter = container ? container->find<design::DialogPresenter>() : nullptr;
    if (!presenter) {
        log.add(u"no dialog presenter: "_s + spec.component.fileName() + u" not shown"_s);
        co_return log.lines();
    }
    try {
        // The spec is moved away here, so nothing below may read it. The QVariant that comes back
        // is dropped, and the returned lines do not tell how the dialog was answered.
        QCoro::Task<QVariant> shown = presenter->showModal(std::move(spec));
        co_await std::move(shown);
    } catch (const std::exception &failure) {
        log.fatal(handler, QString::fromUtf8(failure.what()));
    } catch (...) {
        log.fatal(handler, u"unknown failure"_s);
    }
    co_return log.lines();
}

// Keeps a missing list apart from an empty one: no list prints as null, an empty list as [], and
// two items as their JSON texts joined by a comma inside the brackets. T needs a toJson() whose
// result has toText().
template<class T>
QString listText(const std::optional<QList<T>> &items)
{
    if (!items)
        return u"null"_s;
    QStringList maps;
    for (const T &item : *items)
        maps.append(QString::fromUtf8(item.toJson().toText()));
    return u"["_s + maps.join(u","_s) + u"]"_s;
}

// The three lines of a reading-data reply; none of the lists without data.
void logViewer(DebugLines &log, const std::optional<ViewerModel> &data)
{
    // Missing data and data with a missing list both print as null, so this line alone does not
    // tell the two cases apart.
    log.add(u"bookmark : "_s + (data ? listText(data->bookmark) : u"null"_s));
    log.add(u"highlight : "_s + (data ? listText(data->highlight) : u"null"_s));
    log.add(u"history : "_s + (data ? listText(data->history) : u"null"_s));
}

// The reading data of the book on the environment's API host; with `postBack` sent back as read.
QCoro::Task<QStringList> viewerCall(Container *container, QString bookId, bool postBack)
{
    DebugLines log;
    if (!container)
        co_return log.lines();
    try {
        // No host map: the lookup throws, and the failure is logged here.
        const QString host = configuredHost(*container, hostkeys::apiHost);
        const ViewerRepository repository = viewerRepositoryProvider(*container);
        QCoro::Task<BaseResponseModel<ViewerModel>> reading = repository.getViewer(host, bookId, 0);
        const BaseResponseModel<ViewerModel> reply = co_await std::move(reading);
        logViewer(log, reply.respData);
        if (postBack) {
            // Without data from the read there is nothing to send back, so the run stops before
            // postViewer() and no empty body goes out.
            if (!reply.respData) {
                log.add(u"postViewer body null"_s);
                co_return log.lines();
            }
            // The three lists are logged by now, so a failure of this second call still leaves the
            // result of the read in the returned lines.
            QCoro::Task<BaseResponseModel<ViewerModel>> sending = repository.postViewer(host, *reply.respData, bookId);
            const BaseResponseModel<ViewerModel> posted = co_await std::move(sending);
            // The reply envelope is generic and needs a function that turns its payload into a
            // QJsonValue. The payload passes through QJsonObject, which sorts its keys, so the
            // logged order may differ from the order in the model.
            const QJsonObject postedMap
                = posted.toJson([](const ViewerModel &model) { return QJsonValue(model.toJson().toObject()); });
            log.add(u"postResp : "_s + QString::fromUtf8(QJsonDocument(postedMap).toJson(QJsonDocument::Compact)));
        }
    } catch (const std::exception &failure) {
        log.failed(failure);
    } catch (...) {
        log.failedUnknown();
    }
    co_return log.lines();
}

QString text(const json::OrderedObject &model) { return QString::fromUtf8(model.toText()); }

// Follows the same rule as listText() for a single model: an absent one prints as null and not as
// an empty object.
template<class T>
QString modelText(const std::optional<T> &model)
{
    return model ? text(model->toJson()) : u"null"_s;
}

// fromLatin1() turns each byte into one character, so the constants passed here must stay within
// Latin-1. UTF-8 text with multi-byte characters would come out garbled.
QString qs(const char *latin1) { return QString::fromLatin1(latin1); }

// One REST test: its calls write their lines; any failure is caught and logged as an error line,
// with the reply body of an HTTP failure.
using RestBody = QCoro::Task<void> (*)(Container &container, DebugLines &log);

// The body writes into a log that lives in this frame. That holds because the body is awaited
// before the lines are returned; a body must not leave work running that writes to the log later.
// RestBody is a plain function pointer, so a lambda with captures does not fit.
QCoro::Task<QStringList> restTest(Container *container, RestBody body)
{
    DebugLines log;
    if (!container)
        co_return log.lines();
    try {
        QCoro::Task<void> running = body(*container, log);
        // Lines added before a throw are kept. If the second request of downloadCall() fails, its
        // first result line is followed by the error line.
        co_await std::move(running);
    } catch (const std::exception &failure) {
        log.failed(failure);
    } catch (...) {
        log.failedUnknown();
    }
    co_return log.lines();
}

QCoro::Task<void> downloadCall(Container &container, DebugLines &log)
{
    const QString bookId = qs(kDevTestDownloadBookId);
    const LibraryRepository library = libraryRepositoryProvider(container);
    // The book is added to the library before its download is asked for, and a failure here skips
    // the download request.
    QCoro::Task<LibraryBookShelfModel> adding = library.postLibraryBooks(LibraryBookBody{.books = {bookId}});
    const LibraryBookShelfModel shelf = co_await std::move(adding);
    log.add(u"result : "_s + listText(shelf.books));
    const ViewerRepository viewer = viewerRepositoryProvider(container);
    QCoro::Task<ViewerDownloadModel> asking = viewer.getBookDownload(bookId);
    const ViewerDownloadModel download = co_await std::move(asking);
    // Prints downloadUrl without the signature that belongs to it. The library download appends
    // the signature directly, so this line need not be a complete address.
    log.add(u"result : "_s + download.downloadUrl.value_or(u"null"_s));
}

QCoro::Task<void> pdfSavingNoteCall(Container &container, DebugLines &log)
{
    const ViewerRepository viewer = viewerRepositoryProvider(container);
    // The second argument is the current time in whole seconds since the epoch, so the request
    // changes from one press to the next.
    QCoro::Task<ViewerPdfSavingNoteModel> reading
        = viewer.getPdfSavingNote(qs(kDevTestPdfBookId), QDateTime::currentSecsSinceEpoch());
    const ViewerPdfSavingNoteModel note = co_await std::move(reading);
    log.add(u"location : "_s + modelText(note.location));
    log.add(u"bookmark : "_s + listText(note.bookmark));
}

QCoro::Task<void> pdfLastPageCall(Container &container, DebugLines &log)
{
    ViewerPdfLastPageModel body;
    body.bookSeq = qs(kDevTestPdfBookId);
    body.location = qs(kDevTestPdfLastPageLocation);
    // Book, location and time are all constants, so pressing the button again posts the same
    // record.
    body.lastDateMs = qs(kDevTestPdfLastPageTime);
    const ViewerRepository viewer = viewerRepositoryProvider(container);
    QCoro::Task<ViewerPdfLastPageModel> sending = viewer.postPdfLastPage(body);
    const ViewerPdfLastPageModel reply = co_await std::move(sending);
    log.add(u"viewerPdfLastPage : "_s + text(reply.toJson()));
}

QCoro::Task<void> pdfBookmarkCall(Container &container, DebugLines &log)
{
    ViewerPdfBookmarkModel body;
    // fromJson() is called without an error argument. If the constant did not parse, the document
    // would be null and PdfBookmark::fromJson() would receive an empty object.
    body.bookmarks = QList<PdfBookmark>{
        PdfBookmark::fromJson(QJsonDocument::fromJson(QByteArray(kDevTestPdfBookmarkJson)).object())};
    const ViewerRepository viewer = viewerRepositoryProvider(container);
    QCoro::Task<std::optional<ViewerPdfBookmarkModel>> sending = viewer.postPdfBookmark(body);
    const std::optional<ViewerPdfBookmarkModel> reply = co_await std::move(sending);
    log.add(u"viewerPdfBookmark : "_s + modelText(reply) + u" "_s);
}

// The fixed reading record of the log tests.
ViewerPCLogModel testLogRecord(const QString &bookId, const std::optional<QString> &method = std::nullopt)
{
    ViewerPCLogModel record;
    record.viewTime = 0;
    record.viewPercent = 0;
    record.readAt = qs(kDevTestReadAt);
    record.bookSeq = bookId;
    record.mode = qs(kOpenMode);
    record.osDiv = qs(ViewerPCLogModel::kOsDiv);
    // The one field in which the two log tests differ, apart from the book: readingBookLogCall()
    // passes kReadingBookMethod, while viewerLogCall() leaves it unset.
    record.method = method;
    return record;
}

QCoro::Task<void> readingBookLogCall(Container &container, DebugLines &log)
{
    const ViewerRepository viewer = viewerRepositoryProvider(container);
    QCoro::Task<ViewerReadingBookLogModel> sending = viewer.postReadingBookLog(
        testLogRecord(qs(kDevTestReadingLogBookId), qs(ViewerPCLogModel::kReadingBookMethod)));
    const ViewerReadingBookLogModel reply = co_await std::move(sending);
    log.add(text(reply.toJson()));
}

QCoro::Task<void> viewerHistoryCall(Container &container, DebugLines &log)
{
    // No host map: the lookup throws, and the failure is logged by the caller.
    const QString host = configuredHost(container, hostkeys::apiHost);
    const ViewerRepository viewer = viewerRepositoryProvider(container);
    QCoro::Task<BaseResponseModel<ViewerHistoryModel>> reading
        = viewer.getViewerHistory(host, qs(kDevTestHistoryBookId));
    const BaseResponseModel<ViewerHistoryModel> reply = co_await std::move(reading);
    // Refers into reply, which stays in this frame to the end, so the history lists are not
    // copied.
    const std::optional<ViewerHistoryModel> &data = reply.respData;
    log.add(u"history : "_s + (data ? listText(data->history) : u"null"_s));
    log.add(u"seriesHistory : "_s + (data ? listText(data->seriesHistory) : u"null"_s));
    // The data is tested before lastSync is read through it. Either one missing prints null, while
    // a stored 0 still prints as 0.
    log.add(u"lastSync : "_s + (data && data->lastSync ? QString::number(*data->lastSync) : u"null"_s));
}

QCoro::Task<void> viewerLogCall(Container &container, DebugLines &log)
{
    const QString bookId = qs(kDevTestViewerBookId);
    const ViewerRepository viewer = viewerRepositoryProvider(container);
    // Book id and mode go out twice, inside the record and as separate arguments. Both copies come
    // from the same constants, so they have to be changed together.
    QCoro::Task<void> sending = viewer.postViewerPcLog(testLogRecord(bookId), bookId, qs(kOpenMode));
    co_await std::move(sending);
    // The call returns no value, so OK means just that it ended without throwing.
    log.add(u"viewerLog : OK"_s);
}

QCoro::Task<void> viewerNextCall(Container &container, DebugLines &log)
{
    const ViewerRepository viewer = viewerRepositoryProvider(container);
    QCoro::Task<std::optional<ViewerNextModel>> reading = viewer.getViewerNext(qs(kDevTestNextBookId));
    const std::optional<ViewerNextModel> reply = co_await std::move(reading);
    // Folds two levels into one: a missing reply and a reply without data both become nullopt, and
    // the three lines below need a single test each.
    const std::optional<ViewerNext> data = reply ? reply->data : std::nullopt;
    log.add(u"data : "_s + modelText(data));
    log.add(u"beforeBook : "_s + (data ? modelText(data->beforeBook) : u"null"_s));
    log.add(u"afterBook : "_s + (data ? modelText(data->afterBook) : u"null"_s));
}

// The flow is held by the task for its whole run: the view may go meanwhile.
QCoro::Task<QStringList> openEpisodeWith(std::shared_ptr<library::OpenBookFlow> flow, QString episodeUuid)
{
    DebugLines log;
    // flow() returns null when there is no container; the run then ends without a line.
    if (!flow)
        co_return log.lines();
    try {
        // The bool result is dropped, so an open that returns false without throwing leaves no
        // line here.
        QCoro::Task<bool> opening = flow->openEpisode(std::move(episodeUuid), {});
        co_await std::move(opening);
    } catch (const std::exception &failure) {
        log.fatal(u"openEpisodeData"_s, QString::fromUtf8(failure.what()));
    } catch (...) {
        log.fatal(u"openEpisodeData"_s, u"unknown failure"_s);
    }
    co_return log.lines();
}

} // namespace

ViewerTestActions::ViewerTestActions(QObject *parent)
    : TestActions("ViewerTestActions", parent)
{
}

ViewerTestActions::ViewerTestActions(Container &container, QObject *parent)
    : TestActions("ViewerTestActions", container, parent)
{
}

ViewerTestActions::~ViewerTestActions() = default;

// The labels come from the same table that run() uses, in table order. A new test therefore needs
// its member function and one row in kButtons.
QStringList ViewerTestActions::buttons() { return buttonLabels(kButtons); }

// The entry for taps in QML, where nobody waits for the result. Callers that want the lines use
// run() instead.
void ViewerTestActions::press(const QString &label) { runDroppingLines(run(label), label); }

QCoro::Task<QStringList> ViewerTestActions::run(QString label) { return runButton(*this, kButtons, label); }

// Creates the flow on first use and keeps it, so repeated episode tests share one. Without a
// container nothing is stored and null is returned, which leaves a later call free to try again.
std::shared_ptr<library::OpenBookFlow> ViewerTestActions::flow()
{
    if (!m_flow && m_container)
        m_flow = library::OpenBookFlow::create(*m_container, this);
    return m_flow;
}

// kButtons holds pointers to member functions, so each REST test has a thin member like this one.
// The requests are in the free function, and restTest() adds the null check and the catch blocks.
// No coroutine is created here; the task of restTest() is returned as it is.
QCoro::Task<QStringList> ViewerTestActions::onTapViewerDownloadApiCall()
{
    return restTest(m_container, &downloadCall);
}

QCoro::Task<QStringList> ViewerTestActions::onTapViewerPdfSavingNoteApiCall()
{
    return restTest(m_container, &pdfSavingNoteCall);
}

QCoro::Task<QStringList> ViewerTestActions::onTapViewerPdfLastPageApiCall()
{
    return restTest(m_container, &pdfLastPageCall);
}

QCoro::Task<QStringList> ViewerTestActions::onTapViewerPdfBookmarkAiCall()
{
    return restTest(m_container, &pdfBookmarkCall);
}

QCoro::Task<QStringList> ViewerTestActions::onTapViewerReadingBookLogAiCall()
{
    return restTest(m_container, &readingBookLogCall);
}

QCoro::Task<QStringList> ViewerTestActions::onTapViewerHistory() { return restTest(m_container, &viewerHistoryCall); }

QCoro::Task<QStringList> ViewerTestActions::onTapViewerLog() { return restTest(m_container, &viewerLogCall); }

QCoro::Task<QStringList> ViewerTestActions::onTapViewerNextApiCall() { return restTest(m_container, &viewerNextCall); }

QCoro::Task<QStringList> ViewerTestActions::onTapViewerTransaction()
{
    // The result is not used. A failure is logged at error level rather than left to end the process.
    DebugLines log;
    Container *container = m_container;
    if (!container)
        co_return log.lines();
    try {
        const ViewerRepository viewer = viewerRepositoryProvider(*container);
        QCoro::Task<ViewerTransactionModel> reading
            = viewer.getViewerTransaction(qs(kDevTestTransactionBookId), qs(kTransactionKind));
        // Success adds no line, so an empty result means either that the call went through or that
        // there was no container.
        co_await std::move(reading);
    } catch (const std::exception &failure) {
        log.fatal(u"onTapViewerTransaction"_s, QString::fromUtf8(failure.what()));
    } catch (...) {
        log.fatal(u"onTapViewerTransaction"_s, u"unknown failure"_s);
    }
    co_return log.lines();
}

QCoro::Task<QStringList> ViewerTestActions::onTapGetViewer()
{
    // Shares viewerCall() with onTapPostViewer(). The two differ in the flag and in the constant
    // for the book id, so the test that writes can be pointed at a different book.
    QCoro::Task<QStringList> calling = viewerCall(m_container, QString::fromLatin1(kDevTestViewerBookId), false);
    co_return co_await std::move(calling);
}

QCoro::Task<QStringList> ViewerTestActions::onTapPostViewer()
{
    QCoro::Task<QStringList> calling = viewerCall(m_container, QString::fromLatin1(kDevTestPostViewerBookId), true);
    co_return co_await std::move(calling);
}

QCoro::Task<QStringList> ViewerTestActions::printFont()
{
    DebugLines log;
    try {
        QJsonArray fonts;
        for (const platform::FontEntry &font : platform::installedFonts())
            fonts.append(QJsonObject{{u"path"_s, font.path}, {u"name"_s, font.name}});
        // The whole list is one line, a compact JSON array of objects with path and name. Without
        // fonts the line is [].
        log.add(QString::fromUtf8(QJsonDocument(fonts).toJson(QJsonDocument::Compact)));
    } catch (const std::exception &failure) {
        log.fatal(u"printFont"_s, QString::fromUtf8(failure.what()));
    }
    co_return log.lines();
}

QCoro::Task<QStringList> ViewerTestActions::onTapViewerState()
{
    DebugLines log;
    Container *container = m_container;
    try {
        // Only a holder that exists can have a window: asking must not build one.
        QPointer<viewer::ViewerWebViewStateNotifier> holder
            = container ? container->find<viewer::ViewerWebViewStateNotifier>() : nullptr;
        QString text;
        // With no holder or no open window the text stays empty. The run still goes on to the
        // parser below, which rejects it, so this case ends in the fatal line of this handler.
        if (holder && holder->window()) {
            const QString script = QLatin1String(kStateScript);
            // Nothing after this await touches the holder, which may be destroyed while the script
            // runs.
            QCoro::Task<std::optional<QString>> evaluating = holder->evaluateJavascript(script);
            const std::optional<QString> result = co_await std::move(evaluating);
            text = result.value_or(QString());
        }
        // Logged before parsing, so the raw text can be read even when it turns out not to be
        // JSON.
        log.add(u"test data "_s + text);
        QJsonParseError error;
        // The brackets let a bare number or string parse too, and exactly one element must come
        // out. The text {"a":1} becomes [{"a":1}] and passes; an empty text becomes [] with no
        // element, and 1,2 becomes [1,2] with two, so both of these throw.
        const QJsonDocument document = QJsonDocument::fromJson(u"["_s.append(text).append(u"]"_s).toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || document.array().size() != 1)
            throw std::runtime_error("FormatException: the state is not JSON: " + error.errorString().toStdString());
        const QJsonValue state = document.array().first();
        log.add(u"test state "_s + jsonText(state));
        // toObject() on a state that is not an object gives an empty object. The lookup then finds
        // nothing and prints null instead of failing.
        log.add(u"test state location "_s + jsonText(state.toObject().value(u"location"_s)));
        log.add(u"test state location_percent "_s + jsonText(state.toObject().value(u"location_percent"_s)));
    } catch (const std::exception &failure) {
        log.fatal(u"onTapViewerState"_s, QString::fromUtf8(failure.what()));
    } catch (...) {
        log.fatal(u"onTapViewerState"_s, u"unknown failure"_s);
    }
    co_return log.lines();
}

QCoro::Task<QStringList> ViewerTestActions::openTestViewerWindow()
{
    DebugLines log;
    Container *container = m_container;
    if (!container)
        co_return log.lines();
    try {
        // Only an explicit dark choice: following the system counts as light for this window.
        const bool dark = container->read<design::ThemeModeNotifier>().value() == design::DarkModeType::dark;
        // Uses read() where onTapViewerState() uses find(): opening a window needs the holder to
        // exist, while asking for its state must not create it.
        QCoro::Task<void> opening = container->read<viewer::ViewerWebViewStateNotifier>().openTestWindow(dark);
        co_await std::move(opening);
    } catch (const std::exception &failure) {
        log.fatal(u"openTestViewerWindow"_s, QString::fromUtf8(failure.what()));
    } catch (...) {
        log.fatal(u"openTestViewerWindow"_s, u"unknown failure"_s);
    }
    co_return log.lines();
}

QCoro::Task<QStringList> ViewerTestActions::openEpisodeData()
{
    QCoro::Task<QStringList> opening = openEpisodeWith(flow(), QString::fromLatin1(kDevTestEpisodeId));
    co_return co_await std::move(opening);
}

QCoro::Task<QStringList> ViewerTestActions::openPayModal()
{
    // Takes the spec as payModalSpec() supplies it, whereas openAgreeDialog() below fills in its
    // own.
    QCoro::Task<QStringList> showing = showDevModal(m_container, ui::payModalSpec(), u"openPayModal"_s);
    co_return co_await std::move(showing);
}

QCoro::Task<QStringList> ViewerTestActions::openAgreeDialog()
{
    design::ModalSpec spec;
    spec.component = QUrl(QLatin1String(kAgreeScreenSource));
    // It sizes itself to 90 % of the window; only its own buttons close it.
    spec.barrierDismissible = false;
    QCoro::Task<QStringList> showing = showDevModal(m_container, std::move(spec), u"openAgreeDialog"_s);
    co_return co_await std::move(showing);
}

} // namespace tindral::devtools
