/*
 * Runs the member's login and logout as chains of awaited steps that share m_generation. login()
 * renews the session id, loads member data, reports the device, removes downloads the member may
 * no longer read and opens the main page, and only then sets LoginState to true. logout() takes
 * that state down and ends by setting LoginState to false. Both raise m_generation, so a login
 * that resumes after a wait can tell that a newer login or a logout has overtaken it, and stops. A
 * login that gets no reply from the service is parked until the network state reports connected
 * again.
 */
#include "shell/session/login_state_notifier.h"

#include "design/overlay/overlay_slot.h"
#include "platform/reporting_client.h"
#include "service/enums/gnb_tab.h"
#include "service/http/custom_interceptor.h"
#include "service/http/http_types.h"
#include "service/http/log_redaction.h"
#include "service/http/network_state_notifier.h"
#include "service/http/server_error_code.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/downloaded_content.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/viewer_windows.h"
#include "service/rest/external_repository.h"
#include "service/rest/library_repository.h"
#include "service/rest/member_repository.h"
#include "service/util/detached.h"
#include "shell/session/device_registration.h"
#include "shell/session/member_state.h"
#include "shell/startup/crash_reporter_setup.h"
#include "shell/startup/env_file.h"
#include "shell/startup/sentry_id.h"
#include "shell/state/app_flags.h"
#include "shell/state/main_rail_state.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tindral::shell {
namespace {

void info(const QString &line) { PagoraLog::info(line); }

QString boolText(bool value) { return value ? u"true"_s : u"false"_s; }

QString textOf(const std::exception &e) { return QString::fromUtf8(e.what()); }

QCoro::Task<void> timerDelay(std::chrono::milliseconds duration) { co_await QCoro::sleepFor(duration); }

// The returned object owns the ticking: the timer is also the context of its own connection, so
// destroying it stops the callbacks. It needs a running event loop in the calling thread.
std::unique_ptr<QObject> timerTicks(std::chrono::milliseconds period, std::function<void()> tick)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(period);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(tick));
    timer->start();
    return timer;
}

// A reply body as one log line, with its secret fields masked, and the secrets known to the
// client masked wherever the service echoes them (a message text, an unnamed field).
QString safeBodyText(const QJsonValue &body, const QStringList &secrets)
{
    const QJsonValue masked = redactedJson(body);
    QString text;
    // QJsonDocument holds only an object or an array, so null and plain values take the later
    // branches and become text directly.
    if (masked.isObject())
        text = QString::fromUtf8(QJsonDocument(masked.toObject()).toJson(QJsonDocument::Compact));
    else if (masked.isArray())
        text = QString::fromUtf8(QJsonDocument(masked.toArray()).toJson(QJsonDocument::Compact));
    else if (masked.isUndefined() || masked.isNull())
        text = u"null"_s;
    else
        text = masked.toVariant().toString();
    for (const QString &secret : secrets) {
        // An empty secret has to be skipped: QString::replace() with an empty search text would
        // put the mask around each character. Empty entries do occur, as updateSessionId() puts in
        // an empty text for a missing session id or uuid.
        if (!secret.isEmpty())
            text.replace(secret, QLatin1String(kRedacted), Qt::CaseInsensitive);
    }
    return text;
}

// For exception texts, which have no field names to go by, so only the known secret values can be
// masked. The text is taken by value and the copy is edited.
QString maskedText(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets) {
        if (!secret.isEmpty())
            text.replace(secret, QLatin1String(kRedacted), Qt::CaseInsensitive);
    }
    return text;
}

// A step whose holder promises not to fail: should it fail anyway, the sequence goes on.
QCoro::Task<void> tolerated(QCoro::Task<void> task, QString what)
{
    // Both parameters are taken by value so that they live in the coroutine frame across the wait.
    // A QCoro task keeps its exception until it is awaited, so this catch also covers a failure
    // from before its first suspension.
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        info(what + u" failed: "_s + textOf(e));
    } catch (...) {
        info(what + u" failed"_s);
    }
}

// Nothing came back from the service. A cancel or a TLS failure says nothing about whether the
// service is up.
bool gotNoReply(const HttpRequestError &e)
{
    // Any response, even an error status, proves that the service answered. Such a failure
    // therefore ends as failed in updateSessionId(), not as unreachable, and arms no retry.
    if (e.response())
        return false;
    switch (e.kind()) {
    case HttpErrorKind::connectionTimeout:
    case HttpErrorKind::sendTimeout:
    case HttpErrorKind::receiveTimeout:
    case HttpErrorKind::connectionError: return true;
    default: return false;
    }
}

// A missing value becomes JSON null, so its key stays in the object instead of dropping out.
QJsonValue textOrNull(const std::optional<QString> &value) { return value ? QJsonValue(*value) : QJsonValue(); }

// Numbers travel as text: 42 becomes "42", and a missing number becomes JSON null.
QJsonValue numberTextOrNull(const std::optional<qint64> &value)
{
    return value ? QJsonValue(QString::number(*value)) : QJsonValue();
}

} // namespace

// Takes a snapshot of whatever is loaded at the moment of the call. The holders are looked up with
// find(), so none is created for the cookie's sake, and a missing holder or field gives null under
// its key. During login it has to run after the member info and the member status are loaded.
QJsonObject loginCookieValues(Container &container)
{
    const auto *prefs = container.find<SessionPreferences>();
    const auto *member = container.find<MemberInfoNotifier>();
    const auto *status = container.find<MemberStateNotifier>();
    const std::optional<MemberInfoModel> info = member ? member->info() : std::nullopt;
    const std::optional<MemberStatusModel> flags = status ? status->state() : std::nullopt;
    return {
        {u"session_id"_s, textOrNull(prefs ? prefs->getSessionId() : std::nullopt)},
        {u"library_seq"_s, numberTextOrNull(info ? info->librarySeq : std::nullopt)},
        {u"mem_seq"_s, numberTextOrNull(info ? info->memberSeq : std::nullopt)},
        {u"free_payment_target_yn"_s, textOrNull(flags ? flags->freePaymentYn : std::nullopt)},
    };
}

LoginStateNotifier::LoginStateNotifier(Container &container, LoginTiming timing)
    : m_container(container)
    , m_timing(std::move(timing))
{
    // Only an empty function gets the real timer; one handed in by the caller is kept, so waits
    // and ticks can be driven from outside.
    if (!m_timing.delay)
        m_timing.delay = timerDelay;
    if (!m_timing.periodic)
        m_timing.periodic = timerTicks;
}

LoginStateNotifier::~LoginStateNotifier() = default;

bool LoginStateNotifier::isLoggedIn() const { return m_container.read<LoginState>().value(); }

// A missing store throws instead of returning null. updateSessionId(), keepExpiryUser() and
// removeLoginData() catch this themselves; from checkFileDelete() or setCrashReporterUser() it
// travels up to the catch in login().
storage::PrefHelper &LoginStateNotifier::prefs() const
{
    storage::PrefHelper *prefs = m_container.find<storage::PrefHelper>();
    if (!prefs)
        throw std::logic_error("the login needs the preference store, which start-up places in the container");
    return *prefs;
}

// Each step returns false when the chain must end, and LoginState is then not set here. The steps
// depend on their order: the cookie needs the member data, and the page needs the cookie and the
// chosen address.
QCoro::Task<void> LoginStateNotifier::login()
{
    const QPointer<LoginStateNotifier> self(this);
    // The number identifies this run. If it is 4 and a second login raises the counter to 5, the
    // first run finds its 4 outdated at its next check and stops.
    const quint64 generation = ++m_generation;
    // This run takes the place of a parked retry. Should the service be unreachable again,
    // renewSession() arms a new one.
    m_retryWhenReachable = false;

    try {
        info(u"\n8. login"_s);
        QCoro::Task<bool> renewing = renewSession(generation);
        const bool renewed = co_await renewing;
        // The holder may have been destroyed during the wait, so self is tested before the next
        // member call. The same test follows each awaited step below.
        if (!renewed || !self)
            co_return;

        QCoro::Task<bool> loadingInfo = loadMemberInfo(generation);
        const bool infoLoaded = co_await loadingInfo;
        if (!infoLoaded || !self)
            co_return;

        QCoro::Task<bool> loadingState = loadMemberState(generation);
        const bool stateLoaded = co_await loadingState;
        if (!stateLoaded || !self)
            co_return;

        QCoro::Task<bool> syncing = postDeviceAndSyncReading(generation);
        const bool synced = co_await syncing;
        if (!synced || !self)
            co_return;

        // Has to come after loadMemberState(), because the status loaded there decides whether a
        // log is sent at all. It runs detached, so a slow post does not hold up the login.
        runDetached(startAppSessionLog(), u"startAppSessionLog"_s);
        setCrashReporterUser();

        QCoro::Task<bool> preparing = prepareMainPage(generation);
        const bool prepared = co_await preparing;
        if (!prepared || !self)
            co_return;

        QCoro::Task<bool> opening = openMainPage(generation);
        const bool opened = co_await opening;
        if (!opened || !self)
            co_return;

        // The library was already awaited in loadMemberState(); this further load is detached, so
        // LoginState does not wait for it.
        if (LibraryStateRefresh *library = m_container.find<LibraryStateRefresh>())
            runDetached(library->getLibraryInfo(), u"shelf refresh"_s);

        // Set last, so whoever follows LoginState sees true only when the session, the member data
        // and the main page steps are behind it.
        m_container.read<LoginState>().setValue(true);
    } catch (const std::exception &e) {
        // Only the preference store or the database can fail here; the state stays as it was.
        PagoraLog::error(u"Login failed"_s, {.error = textOf(e)});
    }
}

// Works through the QPointer, not through `this`, because the holder may be gone when a wait ends.
// A destroyed holder counts as overtaken, so callers must leave without touching a member when
// this returns true.
bool LoginStateNotifier::overtaken(const QPointer<LoginStateNotifier> &self, quint64 generation)
{
    if (self && self->isCurrent(generation))
        return false;
    info(u"\nlogin stopped: a newer login or a logout came meanwhile"_s);
    return true;
}

// Turns the outcome of the refresh into go on or stop. Only renewed goes on, and only invalid logs
// out here; the other outcomes leave the stored session and the downloads as they are.
QCoro::Task<bool> LoginStateNotifier::renewSession(quint64 generation)
{
    const QPointer<LoginStateNotifier> self(this);
    QCoro::Task<SessionRefresh> refreshing = updateSessionId(generation);
    const SessionRefresh refreshed = co_await refreshing;
    // This check must come before the switch. updateSessionId() reports invalid without comparing
    // the generation, so without it an overtaken login could log out the session of the one that
    // overtook it.
    if (overtaken(self, generation))
        co_return false;
    info(u"\n9. isupdated "_s + boolText(refreshed == SessionRefresh::renewed));
    switch (refreshed) {
    case SessionRefresh::renewed: break;
    case SessionRefresh::invalid: {
        QCoro::Task<void> loggingOut = logoutInvalidSession();
        co_await loggingOut;
        co_return false;
    }
    case SessionRefresh::expired:
        // The service's expiry notice is up; its confirmation runs the one logout.
        info(u"\n9-1. login stopped: the session has expired"_s);
        co_return false;
    case SessionRefresh::unreachable:
        info(u"\n9-1. login stopped: the service cannot be reached; session and downloads kept"_s);
        // The retry is armed for this outcome alone, as a returning connection says nothing about
        // the other failures.
        retryWhenReachable();
        co_return false;
    case SessionRefresh::failed:
        info(u"\n9-1. login stopped: the session could not be refreshed; session and downloads kept"_s);
        co_return false;
    }
    co_return true;
}

// Logs out with isExpiry false, so no expiry marker is written and the downloads are deleted. The
// notice that follows is shown on the development network only, and runs detached because it stays
// up for a while.
QCoro::Task<void> LoginStateNotifier::logoutInvalidSession()
{
    const QPointer<LoginStateNotifier> self(this);
    info(u"\n9-1. logout"_s);
    QCoro::Task<void> loggingOut = logout(false);
    co_await loggingOut;
    if (!self)
        co_return;
    const bool devNetwork = prefs().isDevNetwork();
    info(u"\n9-4. isDevNetwork "_s + boolText(devNetwork));
    if (devNetwork)
        runDetached(showSessionUpdateFailed(), u"showSessionUpdateFailed"_s);
}

QCoro::Task<bool> LoginStateNotifier::loadMemberInfo(quint64 generation)
{
    const QPointer<LoginStateNotifier> self(this);
    MemberInfoNotifier &memberInfo = m_container.read<MemberInfoNotifier>();
    // tolerated() swallows the failure, so the holder's status() below is what tells whether the
    // load worked. Unlike the status, library and premium loads, a failure here ends the login.
    QCoro::Task<void> loadingInfo = tolerated(memberInfo.getMemberInfo(), u"getMemberInfo"_s);
    co_await loadingInfo;
    if (overtaken(self, generation))
        co_return false;
    info(u"\n10. getMemberInfo"_s);
    if (memberInfo.status() != MemberInfoStatus::loaded)
        co_return false;

    // Compares the stored member number with the expiry marker, so it waits until the member info
    // has loaded.
    checkFileDelete();
    info(u"\n11. checkFileDelete"_s);
    co_return true;
}

// Loads the status, the library and the premium data one after the other. A failed load is logged
// and the login goes on without it; false means only that the login was overtaken.
QCoro::Task<bool> LoginStateNotifier::loadMemberState(quint64 generation)
{
    const QPointer<LoginStateNotifier> self(this);
    QCoro::Task<void> loadingStatus
        = tolerated(m_container.read<MemberStateNotifier>().getMemberStatus(), u"getMemberStatus"_s);
    co_await loadingStatus;
    if (overtaken(self, generation))
        co_return false;

    if (LibraryStateRefresh *library = m_container.find<LibraryStateRefresh>()) {
        QCoro::Task<void> loadingLibrary = tolerated(library->getLibraryInfo(), u"getLibraryInfo"_s);
        co_await loadingLibrary;
        if (overtaken(self, generation))
            co_return false;
    } else {
        info(u"\ngetLibraryInfo skipped: no library state"_s);
    }
    info(u"\n13. getLibraryInfo"_s);

    // tolerated() accepts only tasks without a result, so this one has its own try block. The
    // result itself is not used here.
    QCoro::Task<MemberPremiumModel> loadingPremium = m_container.read<MemberPremiumStateNotifier>().getMemberPremium();
    try {
        co_await loadingPremium;
    } catch (const std::exception &e) {
        info(u"getMemberPremium failed: "_s + textOf(e));
    }
    // Placed after the try block, so the check is made whether the load succeeded or failed.
    if (overtaken(self, generation))
        co_return false;
    info(u"\n14. getMemberPremium"_s);
    co_return true;
}

// A failed report or sync does not stop the login; false means that it was overtaken. The
// generation is handed down so that a late reply deletes nothing on behalf of an outdated login.
QCoro::Task<bool> LoginStateNotifier::postDeviceAndSyncReading(quint64 generation)
{
    const QPointer<LoginStateNotifier> self(this);
    QCoro::Task<QString> reportingDevice = m_container.read<PCDeviceStateNotifier>().postPcDevice();
    try {
        co_await reportingDevice;
    } catch (const std::exception &e) {
        info(u"postPcDevice failed: "_s + textOf(e));
    }
    if (overtaken(self, generation))
        co_return false;

    QCoro::Task<void> syncingBooks = syncReadingBooks(generation);
    co_await syncingBooks;
    if (overtaken(self, generation))
        co_return false;
    QCoro::Task<void> syncingEpisodes = syncReadingEpisodes(generation);
    co_await syncingEpisodes;
    if (overtaken(self, generation))
        co_return false;
    info(u"\n15. postPcDevice"_s);
    co_return true;
}

// Sets the cookie before openMainPage() loads a page, and loads the last-read entry before
// selectLastReadTab() asks whether it is an episode.
QCoro::Task<bool> LoginStateNotifier::prepareMainPage(quint64 generation)
{
    const QPointer<LoginStateNotifier> self(this);
    QCoro::Task<void> settingCookie = setLoginCookie();
    co_await settingCookie;
    if (overtaken(self, generation))
        co_return false;

    if (LibraryStateRefresh *library = m_container.find<LibraryStateRefresh>()) {
        try {
            QCoro::Task<void> loadingLastRead = library->libraryLastBookReadRead();
            co_await loadingLastRead;
        } catch (const std::exception &e) {
            // Without the last-read entry the login still goes on, with whatever the library state
            // holds.
            PagoraLog::debug(u"Error: "_s + textOf(e) + u"\nStack: "_s);
        }
        if (overtaken(self, generation))
            co_return false;
    }
    selectLastReadTab();
    co_return true;
}

QCoro::Task<bool> LoginStateNotifier::openMainPage(quint64 generation)
{
    const QPointer<LoginStateNotifier> self(this);
    if (MainWebviewController *webview = m_container.find<MainWebviewController>()) {
        // Read only now, because selectLastReadTab() may just have changed the address to the
        // story page.
        const QString address = webview->webUri();
        QCoro::Task<void> opening = tolerated(webview->openPage(address), u"openPage"_s);
        co_await opening;
        if (overtaken(self, generation))
            co_return false;
    } else {
        info(u"\nopenPage skipped: no main web view"_s);
    }
    co_return true;
}

// Sends this computer's record to the service and maps each way the request can end to a
// SessionRefresh. A new id is stored only while this login is still the current one.
QCoro::Task<SessionRefresh> LoginStateNotifier::updateSessionId(quint64 generation)
{
    const QPointer<LoginStateNotifier> self(this);
    info(u"\n8-1. _updateSessionId"_s);
    // Declared outside the try block so that the handlers can mask these values in their log
    // lines. It stays empty if prefs() itself throws.
    QStringList secrets;
    try {
        storage::PrefHelper &store = prefs();
        secrets = {store.getSessionId().value_or(QString()), store.getUUID().value_or(QString())};
        const PCDeviceModel body = buildPcDevice(m_container, true);
        info(u"\n8-2. body"_s);
        const MemberRepository members = memberRepositoryProvider(m_container);
        const QString host = configuredHost(m_container, hostkeys::apiHost);
        QCoro::Task<SessionModel> refreshing = members.refreshSession(host, body);
        const SessionModel model = co_await refreshing;
        if (!self)
            co_return SessionRefresh::failed;
        info(u"\n8-3. model"_s);
        const std::optional<QString> sessionId = model.data ? model.data->sessionId : std::nullopt;
        info(u"\n8-4. sessionId"_s);
        // A reply without an id counts as the service turning the session down, which leads to a
        // logout that deletes the downloads. Transport errors must therefore not end here; they
        // arrive as exceptions below.
        if (!sessionId || sessionId->isEmpty())
            co_return SessionRefresh::invalid;
        // An overtaken login's reply must not replace the session of the one that overtook it.
        if (!isCurrent(generation))
            co_return SessionRefresh::failed;
        prefs().setSessionId(*sessionId);
        co_return SessionRefresh::renewed;
    } catch (const HttpRequestError &e) {
        // The holder may be gone by now, so the handlers use no member, only locals and free or
        // static functions.
        PagoraLog::error(u"Session refresh failed"_s, {.error = maskedText(textOf(e), secrets)});
        if (e.response())
            PagoraLog::error(u"Session refresh failed, response: "_s + safeBodyText(e.body(), secrets));
        // The expiry code in the body is tested first. A reply with some other error code has a
        // response, so gotNoReply() is false and the result is failed, which keeps the session and
        // the downloads.
        if (CustomInterceptor::serverErrorCode(e.body()) == ServerErrorCode::sessionExpiry)
            co_return SessionRefresh::expired;
        if (gotNoReply(e))
            co_return SessionRefresh::unreachable;
        co_return SessionRefresh::failed;
    } catch (const std::exception &e) {
        PagoraLog::error(u"Session refresh failed"_s, {.error = maskedText(textOf(e), secrets)});
        co_return SessionRefresh::failed;
    }
}

// Asks the service about a given session id and uuid without writing anything to the preferences
// and without taking part in the generation count. It returns the id the service answers with. A
// reply without an id and a failed request both give nullopt, so the caller cannot tell them
// apart.
QCoro::Task<std::optional<QString>> LoginStateNotifier::checkSession(QString sessionId, QString uuid)
{
    const QStringList secrets{sessionId, uuid};
    try {
        PCDeviceModel body = buildPcDevice(m_container, true);
        // Replaces the stored uuid from buildPcDevice() with the one under test. An empty text
        // becomes no uuid, not an empty one.
        body.uuid = uuid.isEmpty() ? std::nullopt : std::optional<QString>(uuid);
        const MemberRepository members = memberRepositoryProvider(m_container);
        const QString host = configuredHost(m_container, hostkeys::apiHost);
        // The id under test goes along with the call, since this method does not put it into the
        // store.
        QCoro::Task<SessionModel> refreshing = members.refreshSession(host, body, sessionId);
        const SessionModel model = co_await refreshing;
        const std::optional<QString> renewed = model.data ? model.data->sessionId : std::nullopt;
        if (!renewed || renewed->isEmpty()) {
            info(u"\nsession check: the service gave no session id"_s);
            co_return std::nullopt;
        }
        co_return renewed;
    } catch (const HttpRequestError &e) {
        PagoraLog::error(u"Session check failed"_s, {.error = maskedText(textOf(e), secrets)});
        if (e.response())
            PagoraLog::error(u"Session check failed, response: "_s + safeBodyText(e.body(), secrets));
    } catch (const std::exception &e) {
        PagoraLog::error(u"Session check failed"_s, {.error = maskedText(textOf(e), secrets)});
    }
    co_return std::nullopt;
}

// Settles the marker that an expiry logout left behind when it kept the downloads. With marker 17,
// a login of member 17 keeps the books and drops the marker, while a login of member 23 deletes
// the downloads and then drops it. Without a marker nothing happens.
void LoginStateNotifier::checkFileDelete()
{
    storage::PrefHelper &store = prefs();
    const std::optional<QString> expiryUser = store.getExpiryUserSeq();
    if (!expiryUser)
        return;
    // A missing member number is compared as empty text, so it does not match a filled marker and
    // counts as another member.
    if (*expiryUser == store.getMemberSeq().value_or(QString())) {
        store.removeExpiryUserSeq();
        return;
    }
    DownloadedContent *downloads = m_container.find<DownloadedContent>();
    if (!downloads) {
        // Kept, so that a later login with the downloads in place still removes the other
        // member's books.
        info(u"\ndeleteAll skipped: no downloads; expiry_user_seq kept"_s);
        return;
    }
    runDetached(downloads->deleteAll(), u"deleteAll"_s);
    store.removeExpiryUserSeq();
}

// Deletes downloaded books that the service no longer lists for the member. With A, B and C stored
// and A and C listed, B goes. Failures are logged here, so the login continues and nothing further
// is deleted.
QCoro::Task<void> LoginStateNotifier::syncReadingBooks(quint64 generation)
{
    const QPointer<LoginStateNotifier> self(this);
    try {
        const LibraryRepository library = libraryRepositoryProvider(m_container);
        QCoro::Task<BaseMessageModel> asking = library.getReadingBooks();
        const BaseMessageModel reply = co_await asking;
        // Checked before the database is read, so a reply that belongs to an outdated login
        // deletes nothing.
        if (!self || !isCurrent(generation))
            co_return;
        // Without its list the reply says nothing about what the member may keep.
        if (!reply.books) {
            info(u"\nreading books: the reply has no list; no book deleted"_s);
            co_return;
        }
        // An empty list differs from a missing one: it says that nothing is readable, so each
        // stored book with an id is then deleted.
        const QSet<QString> readable(reply.books->cbegin(), reply.books->cend());
        DownloadedContent *downloads = m_container.find<DownloadedContent>();
        // The loop walks its own list, so the detached deletions may change the database
        // meanwhile.
        const QList<BookModel> stored = m_container.read<storage::DatabaseStateNotifier>().getBooks();
        for (const BookModel &book : stored) {
            // A stored book without an id cannot be matched against the list, so it is left alone.
            if (!book.bookId || readable.contains(*book.bookId))
                continue;
            // Looked at only when there is a book to delete; one log line is enough, as the holder
            // would be missing for the rest too.
            if (!downloads) {
                info(u"\nreading books: deleteBook skipped: no downloads"_s);
                break;
            }
            runDetached(downloads->deleteBook(*book.bookId, ViewerRows::kept), u"deleteBook"_s);
        }
    } catch (const std::exception &e) {
        PagoraLog::error(u"Login provider error"_s, {.error = textOf(e)});
    }
}

// Does for episodes, matched by uuid, what syncReadingBooks() does for books, with the same rules:
// an outdated or missing list deletes nothing, an empty one deletes the files of each stored
// episode that has a uuid.
QCoro::Task<void> LoginStateNotifier::syncReadingEpisodes(quint64 generation)
{
    const QPointer<LoginStateNotifier> self(this);
    try {
        const LibraryRepository library = libraryRepositoryProvider(m_container);
        QCoro::Task<EpisodeReadingModel> asking = library.getReadingEpisodes();
        const EpisodeReadingModel reply = co_await asking;
        if (!self || !isCurrent(generation))
            co_return;
        if (!reply.episodeUuid) {
            info(u"\nreading episodes: the reply has no list; no episode deleted"_s);
            co_return;
        }
        const QSet<QString> readable(reply.episodeUuid->cbegin(), reply.episodeUuid->cend());
        DownloadedContent *downloads = m_container.find<DownloadedContent>();
        const QList<EpisodeModel> stored = m_container.read<storage::DatabaseStateNotifier>().getEpisodesWithBook();
        for (const EpisodeModel &episode : stored) {
            if (!episode.episodeUuid || readable.contains(*episode.episodeUuid))
                continue;
            if (!downloads) {
                info(u"\nreading episodes: deleteEpisodeFiles skipped: no downloads"_s);
                break;
            }
            runDetached(downloads->deleteEpisodeFiles(*episode.episodeUuid), u"deleteEpisodeFiles"_s);
        }
    } catch (const std::exception &e) {
        PagoraLog::error(u"Login provider error"_s, {.error = textOf(e)});
    }
}

// Sends one log entry and then starts counting, for members whose status carries the logging
// value. postAppSessionLog() handles its own failures, so the count starts even if the post
// failed.
QCoro::Task<void> LoginStateNotifier::startAppSessionLog()
{
    const QPointer<LoginStateNotifier> self(this);
    const std::optional<MemberStatusModel> status = m_container.read<MemberStateNotifier>().state();
    if (!status || status->isKovanetMediapackLogging != QLatin1String(kPartnerLoggingOn))
        co_return;
    QCoro::Task<void> posting = postAppSessionLog();
    co_await posting;
    // A second login finds the count running and leaves it so.
    if (!self || m_appSessionTimer)
        co_return;
    // The callback captures `this`. That holds because the ticking object belongs to this holder,
    // so it goes when the holder does.
    m_appSessionTimer = m_timing.periodic(kAppSessionTick, [this] { checkTime(); });
}

// Adds one per tick, so the count is in seconds only while kAppSessionTick is one second.
void LoginStateNotifier::checkTime() { ++m_appSessionSeconds; }

// Sends the count as it stands when the body is built. The count is not reset afterwards, so a
// later post carries the running total, not the time since the last post.
QCoro::Task<void> LoginStateNotifier::postAppSessionLog()
{
    try {
        const ExternalRepository external = externalRepositoryProvider(m_container);
        const VanetLogModel body{m_appSessionSeconds};
        QCoro::Task<void> posting = external.postAppSessionLog(body);
        co_await posting;
    } catch (const HttpRequestError &e) {
        PagoraLog::debug(u"Error: "_s + textOf(e) + u"\nStack: "_s);
        // No secrets are passed in here, so only the masking by field name applies to the body.
        PagoraLog::debug(u"data "_s + safeBodyText(e.body(), {}));
    } catch (const std::exception &e) {
        PagoraLog::debug(u"Error: "_s + textOf(e) + u"\nStack: "_s);
    }
}

// Posts only while the count is running and lies strictly between zero and the limit. A count of 1
// is sent if the limit is higher; 0 and the limit itself are not.
QCoro::Task<void> LoginStateNotifier::flushAppSessionLog()
{
    if (!m_appSessionTimer || m_appSessionSeconds <= 0 || m_appSessionSeconds >= kAppSessionFlushLimit)
        co_return;
    QCoro::Task<void> posting = postAppSessionLog();
    co_await posting;
}

// Runs detached and may outlive this holder. It therefore takes a copy of the delay function and a
// guarded pointer to the overlay up front, and uses no member after the first wait.
QCoro::Task<void> LoginStateNotifier::showSessionUpdateFailed()
{
    const QPointer<design::OverlaySlot> overlay(&m_container.read<design::OverlaySlot>());
    const LoginTiming::Delay delay = m_timing.delay;
    try {
        const QString message = QString::fromUtf8(kSessionUpdateFailedMessage);
        QCoro::Task<void> showing = overlay->showTextOverlay(message);
        co_await showing;
    } catch (const std::exception &e) {
        info(u"showSessionUpdateFailed: "_s + textOf(e));
        // Nothing was shown, so there is nothing to wait for or to hide.
        co_return;
    }
    QCoro::Task<void> waiting = delay(kSessionUpdateFailedShown);
    co_await waiting;
    // The overlay may have been destroyed while the message was up.
    if (overlay)
        overlay->hideLoadingOverlay();
}

QCoro::Task<void> LoginStateNotifier::setLoginCookie()
{
    MainWebviewController *webview = m_container.find<MainWebviewController>();
    if (!webview) {
        info(u"\nsetLoginCookie skipped: no main web view"_s);
        co_return;
    }
    // The cookie values are gathered before the call, so a change to the member data during the
    // wait does not reach this cookie.
    QCoro::Task<void> setting = tolerated(webview->setLoginCookie(loginCookieValues(m_container)), u"setLoginCookie"_s);
    co_await setting;
}

// Gives the crash reporter the member number only in the form encryptSentryId() makes of it. The
// key is fetched after the early return, so it is not needed when there is no member number or no
// reporter.
void LoginStateNotifier::setCrashReporterUser()
{
    const std::optional<QString> memberSeq = prefs().getMemberSeq();
    platform::ReportingClient *reporter = m_container.find<platform::ReportingClient>();
    if (!memberSeq || !reporter)
        return;
    reporter->setUser(encryptSentryId(*memberSeq, crashIdKey(m_container.read<EnvFile>())));
}

// Acts only when the last thing read was an episode; otherwise the tab and the page address stay
// as they are. It must run before openMainPage(), which opens the address set here.
void LoginStateNotifier::selectLastReadTab()
{
    LibraryStateRefresh *library = m_container.find<LibraryStateRefresh>();
    if (!library || !library->lastReadIsEpisode())
        return;
    m_container.read<MainRailState>().setTab(GnbTab::story);
    MainWebviewController *webview = m_container.find<MainWebviewController>();
    if (!webview) {
        info(u"\nstory page skipped: no main web view"_s);
        return;
    }
    try {
        webview->setWebUri(configuredHost(m_container, hostkeys::webHost) + QLatin1String(kStoryPagePath));
    } catch (const std::exception &e) {
        // If the host or the address cannot be set, the login goes on and opens the address the
        // web view already has.
        info(u"\nstory page skipped: "_s + textOf(e));
    }
}

// Leaves the marker that checkFileDelete() reads at the next login. It has to run before
// removeLoginData(), while the member number can still be read. Without a member number an earlier
// marker stays as it was.
void LoginStateNotifier::saveExpiryUser()
{
    const std::optional<QString> memberSeq = prefs().getMemberSeq();
    info(u"\n9-3. saveExpiryUser"_s);
    if (memberSeq)
        prefs().setExpiryUserSeq(*memberSeq);
}

// Tells whether the service accepted the logout. logout() ignores the answer, so the local state
// is cleared even when the service cannot be reached.
QCoro::Task<bool> LoginStateNotifier::callLogoutApi()
{
    try {
        const MemberRepository members = memberRepositoryProvider(m_container);
        QCoro::Task<QJsonValue> calling = members.logout();
        co_await calling;
        co_return true;
    } catch (const HttpRequestError &e) {
        PagoraLog::debug(u"Error: "_s + textOf(e) + u"\nStack: "_s);
        PagoraLog::debug(u"data "_s + safeBodyText(e.body(), {}));
    } catch (const std::exception &e) {
        PagoraLog::debug(u"Error: "_s + textOf(e) + u"\nStack: "_s);
    }
    co_return false;
}

// Arms a single retry for the next change to connected. The network state is moved from connected
// to unavailable here, so that its return to connected is a change that onNetworkState() can react
// to.
void LoginStateNotifier::retryWhenReachable()
{
    auto *network = m_container.find<NetworkStateNotifier>();
    if (!network) {
        info(u"\nlogin retry skipped: no network state"_s);
        return;
    }
    m_retryWhenReachable = true;
    // The connection is made once and kept; m_retryWhenReachable decides whether a change leads to
    // a login. Connecting again at each failure would call the slot several times per change.
    if (!m_watchingNetwork) {
        m_watchingNetwork = true;
        connect(network, &NetworkStateNotifier::stateChanged, this, &LoginStateNotifier::onNetworkState);
    }
    // A connection that dropped meanwhile is already disconnected, which says more.
    if (network->state() == NetworkState::connected)
        network->setServiceUnavailable();
}

void LoginStateNotifier::onNetworkState(NetworkState state)
{
    if (state != NetworkState::connected || !m_retryWhenReachable)
        return;
    // Cleared before the login starts, so one return of the service gives one attempt. If that
    // attempt gets no reply either, it arms the next.
    m_retryWhenReachable = false;
    // Only the stored session: one a link brought in has been accepted before it was stored.
    const auto *store = m_container.find<storage::PrefHelper>();
    const std::optional<QString> session = store ? store->getSessionId() : std::nullopt;
    // The member may have logged out or in by now; without a stored session, or when already
    // logged in, there is nothing to retry.
    if (!session || session->isEmpty() || isLoggedIn())
        return;
    info(u"\nlogin retried: the service is reachable again"_s);
    runDetached(login(), u"login retry"_s);
}

// Takes the member's state down in a fixed order. With isExpiry true the downloads stay and the
// member number is noted for checkFileDelete(); with false they are deleted. Failures in the steps
// are mostly logged where they occur, and the waits are followed by a test for a destroyed holder,
// not for a newer generation, so a logout is not cut short by a login.
QCoro::Task<void> LoginStateNotifier::logout(bool isExpiry)
{
    const QPointer<LoginStateNotifier> self(this);
    // Raised before the first wait, so a login in progress stops at its next check instead of
    // filling in what is being cleared.
    ++m_generation;
    m_retryWhenReachable = false;
    // Every wait below may outlive the holder only when the whole container goes.
    const auto gone = [&self] { return !self; };

    QCoro::Task<void> closing = closeMemberViews();
    co_await closing;
    if (gone())
        co_return;
    info(u"\n9-2-0."_s);

    // Must come before removeLoginData(), because it reads the stored member number.
    keepExpiryUser(isExpiry);
    m_container.read<MainRailDrawerVisibilityState>().setVisible(false);

    // Called before removeLoginData(), while the session that is to be ended is still stored.
    QCoro::Task<bool> callingApi = callLogoutApi();
    co_await callingApi;
    if (gone())
        co_return;
    info(u"\n9-2-1. logoutapicall end"_s);

    QCoro::Task<void> clearingMember = clearMember();
    co_await clearingMember;
    if (gone())
        co_return;

    QCoro::Task<void> clearingStorage = clearWebStorage();
    co_await clearingStorage;
    if (gone())
        co_return;

    QCoro::Task<void> clearingDownloads = clearDownloads(isExpiry);
    co_await clearingDownloads;
    if (gone())
        co_return;

    removeLoginData();
    resetLibraryAndPremium();
    info(u"\n9-2-9."_s);
    info(u"\n9-2-10."_s);
    info(u"\n9-2-11."_s);
    // Set last, so whoever follows LoginState finds the member's data already cleared when it
    // turns false.
    m_container.read<LoginState>().setValue(false);
}

// Closes what shows the member's content before the data behind it is cleared. The web address is
// reset so that a story page chosen by selectLastReadTab() does not carry over to the next login.
QCoro::Task<void> LoginStateNotifier::closeMemberViews()
{
    if (MainWebviewController *webview = m_container.find<MainWebviewController>())
        webview->resetWebUri();
    else
        info(u"\nresetWebUri skipped: no main web view"_s);

    if (ViewerWindows *viewers = m_container.find<ViewerWindows>()) {
        QCoro::Task<void> closing = tolerated(viewers->closeAll(), u"closeViewer"_s);
        co_await closing;
    } else {
        info(u"\ncloseViewer skipped: no viewer"_s);
    }
}

// Catches a failing preference store here, as an unwritten marker must not stop the rest of the
// logout.
void LoginStateNotifier::keepExpiryUser(bool isExpiry)
{
    try {
        if (isExpiry) {
            info(u"\n9-2. isExpiry true"_s);
            saveExpiryUser();
        } else {
            info(u"\n9-3. logout"_s);
        }
    } catch (const std::exception &e) {
        PagoraLog::error(u"saveExpiryUser failed"_s, {.error = textOf(e)});
    }
}

// Clears the member info and then the member status. A failure in the first is logged by
// tolerated(), so the second is still cleared.
QCoro::Task<void> LoginStateNotifier::clearMember()
{
    const QPointer<LoginStateNotifier> self(this);
    // A holder not created yet has nothing to clear; creating the member-info holder here would
    // start a load of the session being taken down.
    if (MemberInfoNotifier *memberInfo = m_container.find<MemberInfoNotifier>()) {
        QCoro::Task<void> clearingInfo = tolerated(memberInfo->logout(), u"memberInfo logout"_s);
        co_await clearingInfo;
        if (!self)
            co_return;
    }
    info(u"\n9-2-2."_s);

    if (MemberStateNotifier *memberStatus = m_container.find<MemberStateNotifier>()) {
        QCoro::Task<void> clearingStatus = tolerated(memberStatus->clear(), u"memberStatus clear"_s);
        co_await clearingStatus;
        if (!self)
            co_return;
    }
    info(u"\n9-2-3."_s);
}

QCoro::Task<void> LoginStateNotifier::clearWebStorage()
{
    // The script is run only after a first page has finished loading; before that the step is
    // skipped.
    if (MainWebviewController *webview = m_container.find<MainWebviewController>();
        webview && webview->firstPageFinished()) {
        const QString script = QLatin1String(kClearLocalStorage);
        QCoro::Task<void> clearing = tolerated(webview->runJavaScript(script), u"localStorage clear"_s);
        co_await clearing;
    }
}

// Stops downloads in both cases but deletes the files only when isExpiry is false. After an expiry
// they stay, and checkFileDelete() decides about them once it is known who logs in next.
QCoro::Task<void> LoginStateNotifier::clearDownloads(bool isExpiry)
{
    const QPointer<LoginStateNotifier> self(this);
    info(u"\n9-2-5."_s);
    if (DownloadedContent *downloads = m_container.find<DownloadedContent>()) {
        // The running download is cancelled before any file goes, so none is written back
        // into a folder being emptied.
        QCoro::Task<void> cancelling = tolerated(downloads->clearAll(), u"clearAll"_s);
        co_await cancelling;
        if (!self)
            co_return;
        if (!isExpiry)
            runDetached(downloads->deleteAll(), u"deleteAll"_s);
    } else {
        info(u"\nclearAll and deleteAll skipped: no downloads"_s);
    }
}

// A failure to remove the data is logged and the generation is still raised, so the logout reaches
// its end either way.
void LoginStateNotifier::removeLoginData()
{
    info(u"\n9-2-6."_s);
    try {
        prefs().removeLoginData();
    } catch (const std::exception &e) {
        PagoraLog::error(u"removeLoginData failed"_s, {.error = textOf(e)});
    }
    // A login that ran across the removal has no session left to go on with.
    ++m_generation;
}

// Looks the holders up with find(), so neither is created just to be reset.
void LoginStateNotifier::resetLibraryAndPremium()
{
    info(u"\n9-2-7."_s);
    // The library header and the last-read book together.
    if (LibraryStateRefresh *library = m_container.find<LibraryStateRefresh>())
        library->reset();
    info(u"\n9-2-8."_s);
    if (MemberPremiumStateNotifier *premium = m_container.find<MemberPremiumStateNotifier>())
        premium->reset();
}

} // namespace tindral::shell
