/*
 * Carries out the messages that the reader page sends to one viewer window.
 * installReaderPageListener sets a factory that builds a listener for a window and its context,
 * and registers one bridge handler per message name, which forwards to that listener's handle.
 * There the name is looked up in a fixed table and the handler checks the body before it changes
 * the window, the preferences or the database, or starts detached work. A RejectedMessage thrown
 * on the way ends the message with a log line. Once dispose has run, messages and hot keys are
 * ignored.
 */
#include "viewer/listener/viewer_web_view_listener_util.h"

#include "library/files/storage_item.h"
#include "platform/url_launcher.h"
#include "service/http/flavor_config.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/overlays.h"
#include "service/neighbours/url_launcher.h"
#include "service/rest/viewer_repository.h"
#include "service/util/detached.h"
#include "shell/window/display_size_notifier.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "viewer/listener/reader_message_body.h"
#include "viewer/reports/tracking_data_util.h"
#include "viewer/reports/viewer_log_util.h"
#include "viewer/settings/viewer_settings_start.h"
#include "viewer/tts/tts_page_calls.h"
#include "viewer/tts/viewer_tts_handlers.h"
#include "viewer/window/viewer_web_view_state_notifier.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickWindow>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tindral::viewer {
namespace {

// Letter case matters to Qt here: MM is the month, mm the minutes, and HH the 24-hour clock.
constexpr auto kReadAtFormat = "yyyy-MM-dd HH:mm:ss";
constexpr auto kOpenMode = "open";
constexpr auto kAudioLoadFunction = "window.__BRIDGE__.display";

using Handler = void (ViewerWebviewListenerUtil::*)(const QJsonValue &);

// The percent a window takes for an opacity from the page or the preferences: one not above 0
// would leave this and every later viewer invisible, so it counts as no number; past 100 there is
// nothing more to show.
double usableOpacity(std::optional<double> percent)
{
    constexpr double kFull = ViewerWebviewListenerUtil::kFullOpacityPercent;
    // The isfinite test is what catches NaN, since NaN <= 0 is false. So -5 and 0 give the full
    // percent, 40 stays 40 and 250 is cut to full.
    if (!percent || !std::isfinite(*percent) || *percent <= 0)
        return kFull;
    return std::min(*percent, kFull);
}

// Every name of the page, with its handler, in the order the window registers them.
const std::vector<std::pair<QString, Handler>> &handlerTable()
{
    using L = ViewerWebviewListenerUtil;
    // Both registration and dispatch read this table, so a new message needs just one row. A null
    // handler means the name is registered but merely logged. The first row with a matching name
    // wins, so a name must not appear twice.
    static const std::vector<std::pair<QString, Handler>> table{
        {u"relocated"_s, &L::relocated},
        {u"ready"_s, &L::ready},
        {u"load"_s, &L::load},
        {u"window.focus"_s, nullptr},
        {u"insertHighlight"_s, &L::insertHighlight},
        {u"removeHighlight"_s, &L::removeHighlight},
        {u"removeAllHighlight"_s, &L::removeAllHighlight},
        {u"updateHighlight"_s, &L::updateHighlight},
        {u"insertBookmark"_s, &L::insertBookmark},
        {u"removeBookmark"_s, &L::removeBookmark},
        {u"externalLink"_s, &L::externalLink},
        {u"viewSettings"_s, &L::viewSettings},
        {u"toggleFullScreen"_s, &L::toggleFullScreen},
        {u"hideTaskbar"_s, &L::hideTaskbar},
        {u"opacity"_s, &L::opacity},
        {u"closeWindow"_s, &L::closeWindow},
        {u"setHistory"_s, &L::setHistory},
        {u"audioState"_s, &L::audioState},
        {u"initTts"_s, &L::initTts},
        {u"loadTtsText"_s, &L::loadTtsText},
        {u"pauseTtsText"_s, &L::pauseTtsText},
        {u"resumeTtsText"_s, &L::resumeTtsText},
        {u"stopTtsText"_s, &L::stopTtsText},
        {u"updateSetting"_s, &L::updateSetting},
        {u"ma"_s, &L::onMaMessage},
        {u"getWindowPosition"_s, &L::getWindowPosition},
        {u"moveToBookDetail"_s, &L::moveToBookDetail},
        {u"onWindowFocus"_s, &L::onWindowFocus},
        {u"onWindowUnfocus"_s, &L::onWindowUnfocus},
        {u"onWindowMinimize"_s, nullptr},
        {u"onWindowMaximize"_s, nullptr},
        {u"onWindowRestore"_s, nullptr},
        {u"nextSeries"_s, &L::nextSeries},
        {u"resize"_s, &L::resize},
        {u"viewer.error"_s, &L::viewerError},
        {u"openEpisode"_s, &L::openEpisode},
        {u"getEpisodes"_s, &L::getEpisodes},
        {u"getReviewData"_s, &L::getReviewData},
        {u"audio.load"_s, &L::audioLoad},
    };
    return table;
}

// "location_percent" as the page wrote it, without its "%" signs; "0" when it sent none.
QString percentText(const QJsonObject &body)
{
    const QJsonValue percent = body.value(u"location_percent"_s);
    // The default is set before valueText is asked, which would print an absent member as "null".
    // "12.5%" ends as "12.5" and the number 12 as "12".
    QString text = (percent.isUndefined() || percent.isNull()) ? u"0"_s : valueText(percent);
    return text.remove(u'%');
}

std::optional<double> decimalOf(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// A preference's object member that holds something.
bool hasFilledObject(const QJsonObject &settings, const QString &key)
{
    // A missing member, a member of another kind and an empty object all count as unfilled, so
    // viewSettings leaves that preference alone.
    const QJsonValue member = settings.value(key);
    return member.isObject() && !member.toObject().isEmpty();
}

// A JSON object's member that must be whole when present.
void requireWholeIfPresent(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // The isDouble test is needed because wholeNumber would also accept the text "800". Null is
    // not undefined, so a null member is rejected here, unlike in textMember.
    if (!value.isUndefined() && (!value.isDouble() || !wholeNumber(value)))
        throw RejectedMessage(u"\""_s + key + u"\" is not a whole number"_s);
}

// Runs a page call to its end; its result is not needed.
QCoro::Task<void> runPageCall(QPointer<ViewerWindow> window, QString function, QJsonArray arguments)
{
    if (!window)
        co_return;
    // The function name and arguments are parameters taken by value, so this coroutine's frame
    // owns them while the page call runs on after the caller has returned.
    QCoro::Task<QVariant> running = window->callPageFunction(function, arguments);
    co_await std::move(running);
}

QCoro::Task<void> postHistory(Container *container, QString host, QJsonObject position, QString bookId)
{
    // The container is used here, ahead of the first await; the other parameters are copies held
    // in the coroutine's frame. The reply is awaited but not looked at.
    const ViewerRepository repository = viewerRepositoryProvider(*container);
    QCoro::Task<BaseResponseModel<QJsonValue>> posting = repository.postViewerHistory(host, position, bookId);
    co_await std::move(posting);
}

} // namespace

ViewerWebviewListenerUtil::ViewerWebviewListenerUtil(Container &container, ViewerWebViewStateNotifier &viewers,
                                                     ViewerWindow &window,
                                                     const std::shared_ptr<ViewerWindowContext> &context,
                                                     ListenerOptions options)
    : m_container(container)
    , m_viewers(viewers)
    , m_window(&window)
    , m_context(context)
    , m_options(std::move(options))
{
    // Filled in when the options bring no clock, so the handlers can call now() without testing
    // it.
    if (!m_options.now)
        m_options.now = [] { return QDateTime::currentDateTime(); };
    // The speech handlers report positions through this callback, which puts them into the same
    // log fields that relocated and load fill. It captures this, so the handlers must not outlive
    // the listener.
    m_tts
        = std::make_unique<ViewerTtsHandlers>(container, [this](const QJsonObject &body) { updateLogPosition(body); });
}

// Defaulted here, where ViewerTtsHandlers is a complete type, as destroying it through its smart
// pointer requires.
ViewerWebviewListenerUtil::~ViewerWebviewListenerUtil() = default;

const QStringList &ViewerWebviewListenerUtil::messageNames()
{
    // Built once, on first use, from the dispatch table, and so includes the names that have no
    // handler.
    static const QStringList names = [] {
        QStringList list;
        for (const auto &row : handlerTable())
            list.append(row.first);
        return list;
    }();
    return names;
}

void ViewerWebviewListenerUtil::handle(const QString &name, const QJsonValue &body, PageChannel channel)
{
    if (m_disposed)
        return;
    // The row is copied, not bound by reference, so that swapping the handler for the named
    // interface leaves the shared table as it is. A name that matches no row falls out of the loop
    // without effect.
    for (auto [rowName, handler] : handlerTable()) {
        if (rowName != name)
            continue;
        // The one name whose two channels differ.
        if (handler == &ViewerWebviewListenerUtil::nextSeries && channel == PageChannel::namedInterface)
            handler = &ViewerWebviewListenerUtil::nextSeriesFromNamedInterface;
        if (!handler) {
            PagoraLog::debug(name);
            return;
        }
        // Only RejectedMessage stops here. Other exceptions, such as the one prefs() throws
        // without a store, pass on to the caller, and failures inside detached tasks do not come
        // through this catch.
        try {
            (this->*handler)(body);
        } catch (const RejectedMessage &rejected) {
            PagoraLog::info(u"Reader message rejected: "_s + name + u": "_s + rejected.reason());
        }
        return;
    }
}

// The flag is set first and is what handle and onHotKey test. Detached work that has already
// started is not cancelled here.
void ViewerWebviewListenerUtil::dispose()
{
    m_disposed = true;
    m_escapeHotKey.reset();
    m_tts->dispose();
}

bool ViewerWebviewListenerUtil::onHotKey(int key)
{
    // Escape is taken only after toggleFullScreen has created the hot key id. In other cases the
    // result is false, which tells the caller that the key was not used.
    if (m_disposed || key != Qt::Key_Escape || !m_escapeHotKey || !m_window)
        return false;
    PagoraLog::debug(u"hot key "_s + *m_escapeHotKey);
    applyFullScreen(!m_fullScreen);
    return true;
}

// For handlers that cannot work without the window's context: the throw ends the handler, and
// handle logs it as a rejected message.
ViewerWindowContext &ViewerWebviewListenerUtil::requireContext() const
{
    ViewerWindowContext *held = m_context.lock().get();
    if (!held)
        throw RejectedMessage(u"the window is gone"_s);
    // The holder keeps the context for as long as this object may be called.
    return *held;
}

// Integer division drops the milliseconds, so 1999 ms gives 1.
qint64 ViewerWebviewListenerUtil::nowSeconds() const { return m_options.now().toMSecsSinceEpoch() / 1000; }

qint64 ViewerWebviewListenerUtil::memberNumber() const
{
    auto *prefs = m_container.find<storage::PrefHelper>();
    const std::optional<QString> stored = prefs ? prefs->getMemberSeq() : std::nullopt;
    bool ok = false;
    // ok stays false when nothing is stored, so a missing number and unreadable text such as "12x"
    // both end as 0. relocated does not use this method, because it must reject such a message and
    // not save under member 0.
    const qint64 number = stored ? stored->toLongLong(&ok) : 0;
    return ok ? number : 0;
}

storage::PrefHelper &ViewerWebviewListenerUtil::prefs() const
{
    // Start-up puts the store in the container before any window can open.
    auto *prefs = m_container.find<storage::PrefHelper>();
    // Deliberately not a RejectedMessage: a missing store is no mistake of the page, so handle
    // does not turn it into a rejected-message log line.
    if (!prefs)
        throw std::runtime_error("the preference store is not loaded");
    return *prefs;
}

void ViewerWebviewListenerUtil::hideOverlay()
{
    if (auto *overlays = m_container.find<Overlays>())
        overlays->hideLoadingOverlay();
}

void ViewerWebviewListenerUtil::applyFullScreen(bool on)
{
    // Records the mode last asked for, not one read back from the window. toggleFullScreen and
    // onHotKey both negate this flag to find the next mode.
    m_fullScreen = on;
    QQuickWindow *window = m_window ? m_window->window() : nullptr;
    if (!window)
        return;
    if (on)
        window->showFullScreen();
    else
        window->showNormal();
}

void ViewerWebviewListenerUtil::setWindowOpacity(double percent)
{
    // Qt takes opacity from 0 to 1, so 40 percent becomes 0.4. ready and opacity pass the percent
    // through usableOpacity first.
    if (m_window && m_window->window())
        m_window->window()->setOpacity(percent / 100.0);
}

void ViewerWebviewListenerUtil::updateLogPosition(const QJsonObject &body)
{
    ViewerLogUtil &log = m_container.read<ViewerLogUtil>();
    log.location = valueText(body.value(u"location"_s));
    bool whole = false;
    // The log holds whole percents only: "12%" gives 12, an absent percent gives 0, and "12.5"
    // does not parse and leaves the field empty.
    const qint64 percent = percentText(body).toLongLong(&whole);
    log.viewPercent = whole ? std::optional<qint64>(percent) : std::nullopt;
}

// Saves the reading position, under the episode when one with a uuid is open and under the book
// otherwise. The log position is updated on both paths.
void ViewerWebviewListenerUtil::relocated(const QJsonValue &body)
{
    PagoraLog::info(u"viewer relocated "_s + bodyText(body));
    // Comes before the body is looked at, so the loading overlay goes away even when the message
    // is empty or gets rejected.
    hideOverlay();
    if (!hasBody(body))
        return;
    const QJsonObject position = objectBody(body);
    // Unlike the log, the history keeps fractions: "12.5%" is saved as 12.5. Text that is no
    // number leaves the percent empty without rejecting the message.
    const std::optional<double> percent = decimalOf(percentText(position));
    updateLogPosition(position);

    if (!position.contains(u"location"_s))
        throw RejectedMessage(u"\"location\" is missing"_s);
    const QString location = valueText(position.value(u"location"_s));
    // The location and the time are both checked before the database is touched, so a rejected
    // message saves no history.
    const qint64 updatedAt = flooredMember(position, u"updated_at"_s);
    ViewerWindowContext &context = requireContext();
    storage::DatabaseStateNotifier &db = m_container.read<storage::DatabaseStateNotifier>();

    if (context.episode && context.episode->episodeUuid) {
        EpisodeHistoryModel history;
        history.episodeUuid = context.episode->episodeUuid;
        history.locationPercent = percent;
        history.location = location;
        history.syncTime = nowSeconds();
        history.updatedAt = updatedAt;
        db.saveEpisodeHistory(*context.episode->episodeUuid, history);
        return;
    }
    // Read here and not through memberNumber(), whose 0 would hide a missing member. Without a
    // store, or with text that is no number, isNumber stays false and nothing is saved.
    auto *prefs = m_container.find<storage::PrefHelper>();
    bool isNumber = false;
    const qint64 memberSeq = prefs ? prefs->getMemberSeq().value_or(QString()).toLongLong(&isNumber) : 0;
    if (!isNumber)
        throw RejectedMessage(u"no member number is stored"_s);
    History history;
    history.memSeq = memberSeq;
    history.bookId = context.book.bookId;
    history.location = location;
    history.updatedAt = updatedAt;
    history.locationPercent = percent;
    history.syncTime = m_options.now().toMSecsSinceEpoch();
    history.lastDateMs = updatedAt;
    // The open window's context gets the same history as the database, so both hold the latest
    // position.
    context.viewerSetting.history = history;
    db.saveHistory(context.bookId(), history);
}

void ViewerWebviewListenerUtil::ready(const QJsonValue &body)
{
    PagoraLog::info(u"viewer ready body "_s + bodyText(body));
    hideOverlay();
    auto *prefs = m_container.find<storage::PrefHelper>();
    // A stored value can exist only if the store does, which is why prefs is used below without a
    // second null test.
    const std::optional<double> stored = prefs ? prefs->getViewerOpacity() : std::nullopt;
    // A stored 0 or 250 becomes the full percent and is written back below, while 40 is applied
    // and left as stored. With nothing stored the window gets the full percent and the preference
    // stays unset.
    const double percent = usableOpacity(stored);
    setWindowOpacity(percent);
    // A value stored before it was checked is replaced, as "opacity" would have stored it.
    if (stored && *stored != percent)
        prefs->setViewerOpacity(percent);
}

// Updates just the log position and saves no history. Unlike relocated, it rejects an empty body.
void ViewerWebviewListenerUtil::load(const QJsonValue &body)
{
    if (!hasBody(body))
        throw RejectedMessage(u"no body"_s);
    updateLogPosition(objectBody(body));
}

void ViewerWebviewListenerUtil::audioLoad(const QJsonValue &body)
{
    // Runs first, so a body that load rejects also prevents the page call below.
    load(body);
    // The shared pointer keeps the context alive until this method returns. The location comes
    // from that context, not from the message.
    const std::shared_ptr<ViewerWindowContext> held = context();
    if (!held || held->location.isEmpty() || !m_window)
        return;
    // The location goes in as a JSON literal, never spliced between quotes.
    runDetached(runPageCall(m_window, QLatin1String(kAudioLoadFunction), QJsonArray{held->location}),
                u"audio.load page call"_s);
}

// Expects an object as such, not its JSON text, with the position nested one level down under
// "body". Just the location is taken from the page; the time sent with it is the client's own, in
// whole seconds.
void ViewerWebviewListenerUtil::setHistory(const QJsonValue &body)
{
    if (!body.isObject())
        throw RejectedMessage(u"the body is not an object"_s);
    const QJsonValue inner = body.toObject().value(u"body"_s);
    if (!inner.isObject())
        throw RejectedMessage(u"\"body\" is not an object"_s);
    const QJsonValue location = inner.toObject().value(u"location"_s);
    if (location.isUndefined() || location.isNull())
        throw RejectedMessage(u"\"location\" is missing"_s);
    // Read now and handed over by value, so the detached post does not depend on the context still
    // being there.
    const QString bookId = requireContext().bookId();
    const QJsonObject position{{u"location"_s, location}, {u"updated_at"_s, nowSeconds()}};
    const QString host = m_container.read<FlavorConfig>().variable(hostkeys::apiHost).value_or(QString());
    runDetached(postHistory(&m_container, host, position, bookId), u"setHistory"_s);
}

void ViewerWebviewListenerUtil::externalLink(const QJsonValue &body)
{
    if (!hasBody(body))
        return;
    if (!body.isString())
        throw RejectedMessage(u"the address is not text"_s);
    QString address = body.toString();
    // Encoded before QUrl parses the text, so that it finds neither a fragment nor a second query
    // item: "?x=1&y=2#z" becomes "?x=1%26y=2%23z". Neither replacement produces a character that
    // the other one looks for.
    address.replace(u'&', u"%26"_s).replace(u'#', u"%23"_s);
    const QUrl url(address);
    // Only web addresses leave the client: a page must not start local files or other programs.
    if (!platform::isBrowsableUrl(url))
        throw RejectedMessage(u"only http and https addresses are opened"_s);
    m_container.read<platform::UrlLauncher>().open(url);
}

void ViewerWebviewListenerUtil::viewSettings(const QJsonValue &body)
{
    if (!hasBody(body))
        return;
    // This whole text is what gets stored, not just the part for one viewer. A body with both
    // "pdf" and "epub" filled is therefore written under both preferences.
    const QString text = bodyText(body);
    // Parsed before the first write, so text that is no JSON object never reaches the preferences.
    const QJsonObject settings = objectBody(body);
    if (hasFilledObject(settings, u"pdf"_s))
        prefs().setPdfViewerSetting(text);
    if (hasFilledObject(settings, u"epub"_s))
        prefs().setEpubViewerSetting(text);
    if (hasFilledObject(settings, u"comic"_s))
        prefs().setStoryImageViewerSetting(text);
}

void ViewerWebviewListenerUtil::toggleFullScreen(const QJsonValue &)
{
    // Tested ahead of applyFullScreen, which sets the flag before it looks for the window; without
    // this the flag would flip with no window to follow it.
    if (!m_window || !m_window->window())
        return;
    applyFullScreen(!m_fullScreen);
    // One Escape key per window: further requests reuse it, so Escape toggles once per press.
    if (!m_escapeHotKey)
        m_escapeHotKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void ViewerWebviewListenerUtil::hideTaskbar(const QJsonValue &body)
{
    const ViewerWindowContext &context = requireContext();
    // The boolean true and the text "true" both print as "true"; anything else, an absent body
    // included, counts as false.
    const bool value = bodyText(body) == u"true"_s;
    // Stays empty when no episode is open, so the update is then addressed by the book id alone.
    std::optional<QString> episodeUuid;
    if (context.episode)
        episodeUuid = context.episode->episodeUuid;
    m_container.read<storage::DatabaseStateNotifier>().updateHideTaskbar(context.bookId(), episodeUuid, value);
}

void ViewerWebviewListenerUtil::opacity(const QJsonValue &body)
{
    const std::optional<double> parsed
        = body.isDouble() ? std::optional<double>(body.toDouble()) : decimalOf(bodyText(body));
    // Unreadable input is not rejected but falls back to the full percent, so "abc" makes the
    // window fully opaque.
    const double percent = usableOpacity(parsed);
    setWindowOpacity(percent);
    // The corrected percent is stored, not the page's own value, and ready applies it when a later
    // viewer opens.
    prefs().setViewerOpacity(percent);
}

void ViewerWebviewListenerUtil::closeWindow(const QJsonValue &)
{
    // A repeated request does nothing once the window is closed.
    if (m_window && !m_window->isClosed())
        runDetached(m_viewers.closeViewer(), u"closeWindow"_s);
}

void ViewerWebviewListenerUtil::audioState(const QJsonValue &)
{
    const std::shared_ptr<ViewerWindowContext> held = context();
    if (!held)
        return;
    // The window's own type: an episode opened inside it since does not change the method.
    const FileTypeCode type = held->fileType();
    const bool docent = type == FileTypeCode::docent || type == FileTypeCode::docentBook;
    const QString method
        = QLatin1String(docent ? ViewerPCLogModel::kDocentBookMethod : ViewerPCLogModel::kReadingBookMethod);
    // Taken before the detached work starts, so the log carries the time of the message and not
    // the time when the annotation push ended.
    const QString readAt = m_options.now().toString(QLatin1String(kReadAtFormat));
    runDetached(sendAudioLog(QPointer<ViewerWebViewStateNotifier>(&m_viewers), &m_container, held, method, readAt),
                u"audioState"_s);
}

// Works from its parameters alone, since the listener may be gone before the push ends. The shared
// context stays alive with the coroutine, while the holder is watched through a QPointer. The
// order matters: the log that the push returns is the base of the one posted afterwards.
QCoro::Task<void> ViewerWebviewListenerUtil::sendAudioLog(QPointer<ViewerWebViewStateNotifier> viewers,
                                                          Container *container,
                                                          std::shared_ptr<ViewerWindowContext> context, QString method,
                                                          QString readAt)
{
    // The book's own push, also while one of its episodes is open: the log carries its values.
    QCoro::Task<ViewerPCLogModel> pushing = pushBookAnnotations(*container, context->book);
    const ViewerPCLogModel pushed = co_await std::move(pushing);
    // The holder owns the viewer's share of the container: gone with it, nothing is sent.
    if (!viewers)
        co_return;
    // Milliseconds to whole seconds, so 61500 gives 61; a stopwatch that was never started counts
    // as 0. It is read after the push, so the time spent pushing is included.
    const qint64 viewSeconds = context->stopwatch.isValid() ? context->stopwatch.elapsed() / 1000 : 0;
    const std::optional<QString> bookSeq = context->book.bookId;
    const ViewerPCLogModel log = pushed.copyWith(method, QLatin1String(kOpenMode), readAt, viewSeconds, bookSeq);
    const ViewerRepository repository = viewerRepositoryProvider(*container);
    QCoro::Task<ViewerReadingBookLogModel> posting = repository.postReadingBookLog(log);
    co_await std::move(posting);
}

void ViewerWebviewListenerUtil::resize(const QJsonValue &body)
{
    // Without a body the default size takes its place and goes through the same checks before it
    // is stored.
    const QString text = hasBody(body) ? bodyText(body) : QLatin1String(kDefaultWebviewSize);
    const QJsonObject size = objectBody(hasBody(body) ? body : QJsonValue(text));
    // Either side may be absent, but one that is present must be a whole JSON number: 800 passes,
    // while "800", 800.5 and null reject the message before anything is stored.
    requireWholeIfPresent(size, u"height"_s);
    requireWholeIfPresent(size, u"width"_s);
    prefs().setWebviewSize(text);
}

void ViewerWebviewListenerUtil::onMaMessage(const QJsonValue &body)
{
    if (!hasBody(body))
        return;
    const QJsonObject message = objectBody(body);
    const QString key = textMember(message, u"key"_s).value_or(QString());
    // Fetched outside the try block: RejectedMessage is a std::exception too, so inside it a
    // missing context would be logged as a tracking failure and not as a rejected message.
    const ViewerWindowContext &context = requireContext();
    try {
        TrackingDataUtil *tracking = TrackingDataUtil::create(m_container);
        tracking->pageEvent(TrackingDataUtil::groupFor(context.book, context.episode.has_value()), key,
                            message.value(u"value"_s));
    } catch (const std::exception &e) {
        // Tracking never disturbs reading: its failures stay in the debug log.
        PagoraLog::debug(u"Error processing message: "_s + QString::fromUtf8(e.what()) + u" : stack : "_s);
    }
}

// Despite its name this stores the position that the page reports; nothing is sent back to the
// page.
void ViewerWebviewListenerUtil::getWindowPosition(const QJsonValue &body)
{
    if (!hasBody(body))
        return;
    const QJsonObject position = objectBody(body);
    // Text is accepted as well as numbers, so "120" gives 120. The int limits checked below make
    // the later int casts lossless.
    const std::optional<qint64> x = wholeNumber(position.value(u"x"_s));
    const std::optional<qint64> y = wholeNumber(position.value(u"y"_s));
    // Only whole numbers are stored, as JSON: the next window's geometry reads them back.
    if (!x || !y || *x < INT_MIN || *x > INT_MAX || *y < INT_MIN || *y > INT_MAX)
        throw RejectedMessage(u"\"x\" and \"y\" are not whole numbers"_s);
    shell::DisplaySizeNotifier &displays = m_container.read<shell::DisplaySizeNotifier>();
    // The bounds test below needs the display size, so it is determined here if no one has done so
    // yet.
    if (!displays.state())
        displays.setDisplaySize();
    // A position outside the displays is dropped without a rejection, and the one stored earlier
    // stays in place.
    if (!displays.isInDisplayBounds(int(*x), int(*y)))
        return;
    const QJsonObject stored{{u"x"_s, *x}, {u"y"_s, *y}};
    prefs().setViewerWindowPosition(QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
}

void ViewerWebviewListenerUtil::viewerError(const QJsonValue &body)
{
    // Takes any kind of body: an object is logged as JSON, and an absent body as "null".
    const QString text = bodyText(body);
    PagoraLog::error(u"Viewer error: "_s + text, {.error = text});
}

void ViewerWebviewListenerUtil::onWindowFocus(const QJsonValue &)
{
    m_viewers.focusWebview();
    // The flag lives in the shared log object, next to the position that updateLogPosition writes;
    // onWindowUnfocus sets it back to true.
    m_container.read<ViewerLogUtil>().isBackground = false;
}

void ViewerWebviewListenerUtil::onWindowUnfocus(const QJsonValue &)
{
    m_container.read<ViewerLogUtil>().isBackground = true;
}

void ViewerWebviewListenerUtil::initTts(const QJsonValue &body)
{
    // The viewer:: prefix is needed, because inside the class the plain name would find this
    // member function and not the free coroutine.
    runDetached(viewer::initTts(m_container, body), u"initTts"_s);
}
// This and the next four forward the unparsed body to m_tts. It is created in the constructor and
// dispose does not reset it, so no null test is needed.
void ViewerWebviewListenerUtil::loadTtsText(const QJsonValue &body) { m_tts->loadTtsText(body); }
void ViewerWebviewListenerUtil::pauseTtsText(const QJsonValue &body) { m_tts->pauseTtsText(body); }
void ViewerWebviewListenerUtil::resumeTtsText(const QJsonValue &body) { m_tts->resumeTtsText(body); }
void ViewerWebviewListenerUtil::stopTtsText(const QJsonValue &body) { m_tts->stopTtsText(body); }
void ViewerWebviewListenerUtil::updateSetting(const QJsonValue &body) { m_tts->updateSetting(body); }

// Both the notifier and the container are captured by reference and must outlive the factory that
// is stored here. The options are copied into the factory, and from there handed to each listener
// it builds.
void installReaderPageListener(ViewerWebViewStateNotifier &viewers, Container &container, ListenerOptions options)
{
    viewers.setListenerFactory([&container, &viewers, options = std::move(options)](
                                   ViewerWindow &window, const std::shared_ptr<ViewerWindowContext> &context) {
        return std::make_shared<ViewerWebviewListenerUtil>(container, viewers, window, context, options);
    });
    for (const QString &name : ViewerWebviewListenerUtil::messageNames()) {
        // Registered once per name and not per window: the context passed in at delivery tells
        // which window's listener is meant.
        viewers.bridge().setHandler(
            name, [name](ViewerWindow &window, ViewerWindowContext &context, const QJsonValue &body) {
                // The cast gives null when the context has no listener or one of another type, and
                // the message is then dropped. If the window reports no delivering channel,
                // webMessage is assumed, so nextSeries keeps its ordinary handler.
                if (auto *listener = dynamic_cast<ViewerWebviewListenerUtil *>(context.listener.get()))
                    listener->handle(name, body, window.deliveringChannel().value_or(PageChannel::webMessage));
            });
    }
}

} // namespace tindral::viewer
