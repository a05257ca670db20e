/*
 * Loads the library header and the last-read book, each into its own holder that signals every
 * replacement. A load checks the connection, takes a ticket, awaits the service and applies the
 * reply only if the holder still exists and the ticket is still the newest. The header load also
 * needs a stored library number and writes the nickname back to the preferences. The shelf holder
 * keeps nothing itself and passes its calls on to the two holders in the container.
 */
#include "library/state/library_state.h"

#include "library/download/download_failure.h"

#include "service/enums/enum_names.h"
#include "service/http/network_state.h"
#include "service/http/network_state_notifier.h"
#include "service/log/pagora_log.h"
#include "service/rest/library_repository.h"
#include "storage/pref_helper.h"

#include <QPointer>

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::library {
namespace {

// C++ exceptions carry no stack; the log line names the load instead.
const QString kInfoStack = u"LibraryInfoStateNotifier.getLibraryInfo"_s;
const QString kLastReadStack = u"LibraryLastReadBookStateNotifier.libraryLastBookReadRead"_s;

void logFailure(const QString &operation, const QString &stack, const std::exception_ptr &failure)
{
    PagoraLog::info(operation + u" error: "_s + describeFailure(failure) + u"\nStack: "_s + stack);
}

// Turns a missing store into an exception, so that a load ends in its own catch block and is
// logged there instead of dereferencing null.
storage::PrefHelper &preferences(Container &container)
{
    storage::PrefHelper *prefs = container.find<storage::PrefHelper>();
    if (!prefs)
        throw std::logic_error("the preference store is not open");
    return *prefs;
}

NetworkState networkState(Container &container) { return container.read<NetworkStateNotifier>().state(); }

} // namespace

MissingLibrarySeqError::MissingLibrarySeqError()
    : std::runtime_error("no library_seq is stored")
{
}

LibraryInfoStateNotifier::LibraryInfoStateNotifier(Container &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
}

void LibraryInfoStateNotifier::setState(std::optional<LibraryInfoModel> state)
{
    // There is no comparison with the old value: changed() is emitted even when an equal header
    // arrives or an empty holder is reset.
    m_state = std::move(state);
    Q_EMIT changed();
}

void LibraryInfoStateNotifier::reset()
{
    // Outdates the ticket of a load still waiting. With a load out on ticket 3, the serial becomes
    // 4, and the late reply no longer matches.
    ++m_loadSerial;
    setState(std::nullopt);
}

QCoro::Task<void> LibraryInfoStateNotifier::getLibraryInfo()
{
    const NetworkState network = networkState(m_container);
    const QString networkText = enumText(network, "NetworkState");
    PagoraLog::info(u"\n12-1-1. networkstate "_s + networkText);
    if (network != NetworkState::connected) {
        PagoraLog::info(u"\n12-1-3. networkstate  "_s + networkText);
        co_return;
    }

    // The holder can be destroyed while the request is out. After the await this pointer has to be
    // tested before any member is touched; the catch block uses none, so a failure that arrives
    // late can still be logged.
    const QPointer<LibraryInfoStateNotifier> self(this);
    try {
        const std::optional<QString> librarySeq = preferences(m_container).getLibrarySeq();
        // An empty number is treated like a missing one. The throw comes before a ticket is taken,
        // so a load that stops here does not outdate an earlier one still waiting.
        if (!librarySeq || librarySeq->isEmpty())
            throw MissingLibrarySeqError();
        // A new client per load, so a proxy chosen after this holder was made is used.
        const LibraryRepository repository = libraryRepositoryProvider(m_container);
        const quint64 ticket = ++m_loadSerial;
        QCoro::Task<LibraryInfoModel> request = repository.getLibraryInfo(*librarySeq);
        LibraryInfoModel reply = co_await std::move(request);
        // Of two overlapping loads with tickets 1 and 2, the first finds the serial at 2 and drops
        // its reply, whichever reply comes first.
        if (!self || ticket != m_loadSerial)
            co_return;
        // Copied out before the reply is moved into the state. A header without a nickname gives
        // an empty text, which is then stored over the earlier nickname.
        const QString nickname = reply.memberNickname.value_or(QString());
        setState(std::move(reply));
        PagoraLog::info(u"\n12-1-2. networkstate "_s + networkText);
        // The new header is already in place and announced, so a failure to store the nickname is
        // logged without undoing it.
        preferences(m_container).setMemberNickname(nickname);
    } catch (...) {
        logFailure(u"getLibraryInfo"_s, kInfoStack, std::current_exception());
    }
}

LibraryLastReadBookStateNotifier::LibraryLastReadBookStateNotifier(Container &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
}

void LibraryLastReadBookStateNotifier::setState(std::optional<LastReadModel> state)
{
    m_state = std::move(state);
    Q_EMIT changed();
}

void LibraryLastReadBookStateNotifier::reset()
{
    ++m_loadSerial;
    setState(std::nullopt);
}

QCoro::Task<void> LibraryLastReadBookStateNotifier::libraryLastBookReadRead()
{
    PagoraLog::debug(u"libraryLastBookReadRead"_s);
    const QPointer<LibraryLastReadBookStateNotifier> self(this);
    try {
        if (networkState(m_container) != NetworkState::connected)
            co_return;
        const LibraryRepository repository = libraryRepositoryProvider(m_container);
        const quint64 ticket = ++m_loadSerial;
        QCoro::Task<BaseLibraryModel<LastReadModel>> request = repository.getLastReadBook();
        BaseLibraryModel<LastReadModel> reply = co_await std::move(request);
        // The holder is tested first because the serial is its member. A reply without content
        // changes nothing, yet its ticket has already outdated every earlier load.
        if (!self || ticket != m_loadSerial || !reply.contentInfo)
            co_return;
        setState(std::move(reply.contentInfo));
    } catch (...) {
        logFailure(u"libraryLastBookReadRead"_s, kLastReadStack, std::current_exception());
    }
}

MyShelfStateNotifier::MyShelfStateNotifier(Container &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
}

QCoro::Task<void> MyShelfStateNotifier::libraryLastBookReadRead()
{
    return m_container.read<LibraryLastReadBookStateNotifier>().libraryLastBookReadRead();
}

QCoro::Task<void> MyShelfStateNotifier::getLibraryInfo()
{
    return m_container.read<LibraryInfoStateNotifier>().getLibraryInfo();
}

// Awaits the header only; the last-read book is not loaded again. As the load logs its own
// failures, returning from here does not mean that a new header arrived.
QCoro::Task<void> MyShelfStateNotifier::refresh()
{
    QCoro::Task<void> loading = m_container.read<LibraryInfoStateNotifier>().getLibraryInfo();
    co_await std::move(loading);
}

void MyShelfStateNotifier::reset()
{
    // A holder nobody has read yet is already at none.
    if (auto *info = m_container.find<LibraryInfoStateNotifier>())
        info->reset();
    if (auto *lastRead = m_container.find<LibraryLastReadBookStateNotifier>())
        lastRead->reset();
}

bool MyShelfStateNotifier::lastReadIsEpisode() const
{
    const auto *lastRead = m_container.find<LibraryLastReadBookStateNotifier>();
    // False while the holder does not exist, while it has no book, and when the last-read item
    // carries no episode.
    return lastRead && lastRead->state() && lastRead->state()->episode.has_value();
}

} // namespace tindral::library
