/*
 * Backs the main rail: passes changes in the container's shared states on to the view and turns
 * taps into changes of those states. attach() makes the connections and must come before appear(),
 * which does the start-up work once: hot keys, the initial link and the update notes. Tab and
 * drawer taps write to shared state and their new values come back through the connections, so no
 * copy of them is kept here. What the class does hold is the prepared last-read entry, the hovered
 * tab, the guard on the last-read tap, and the flag and serial that track the offline notice.
 */
#include "ui/rail/main_rail_screen_state.h"

#include "design/design_system.h"
#include "design/modal/dialog_presenter.h"
#include "library/download/book_download_state_notifier.h"
#include "library/open/open_book_flow.h"
#include "library/state/library_state.h"
#include "service/enums/enum_names.h"
#include "service/http/flavor_config.h"
#include "service/http/network_state_notifier.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/open_book_host.h"
#include "service/rest/rest_client.h"
#include "service/util/detached.h"
#include "shell/compare_version.h"
#include "shell/links/deep_link_util.h"
#include "shell/router/route_notifier.h"
#include "shell/state/app_flags.h"
#include "shell/state/main_rail_state.h"
#include "shell/window/key_util.h"
#include "shell/window/package_info.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "storage/update_repository.h"

#include <QFile>
#include <QPointer>
#include <QQmlEngine>

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::ui::rail {
namespace {

// The theme's asset of each tab, in declared order.
constexpr const char *kTabIconKeys[] = {"tabToday", "tabWebtoon", "tabFeed", "tabSearch", "tabShelf"};

// Rethrowing is the way to reach the message inside an exception_ptr. The pointer must not be
// null, which holds for a caller that passes current_exception() from within a catch block.
QString describe(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

// The common one-button form; callers add alignment, a tag or a fixed barrier to the returned spec
// where they need it.
design::TextModalSpec notice(const QString &title, const QString &message)
{
    design::TextModalSpec spec;
    spec.title = title;
    spec.subtitle = message;
    spec.type = design::ModalType::primaryOneButton;
    spec.confirmButtonTitle = QString::fromUtf8(MainRailScreenState::kConfirm);
    return spec;
}

QString lastReadText(const LastReadModel &book) { return QString::fromUtf8(book.toJson().toText()); }

} // namespace

MainRailScreenState::MainRailScreenState(QObject *parent)
    : QObject(parent)
{
}

MainRailScreenState::MainRailScreenState(Container &container, Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // Only attaches; the hot keys, the first link and the update notes wait for appear().
    attach(container);
}

MainRailScreenState::~MainRailScreenState()
{
    // Asks whether this object registered the keys, because unregisterAll is not limited to one
    // owner: an instance that never appeared must not take away another's keys.
    if (m_container && m_keysRegistered)
        m_container->read<shell::KeyUtil>().unregisterAll();
}

void MainRailScreenState::componentComplete()
{
    // An object constructed with a container skips the lookup and goes straight to its first
    // appearance.
    if (!m_container) {
        Container *container = design::containerForEngine(qmlEngine(this));
        if (!container) {
            PagoraLog::error(u"MainRailScreenState: the engine has no container; the rail stays empty"_s);
            return;
        }
        attach(*container);
    }
    appear();
}

void MainRailScreenState::attach(Container &container)
{
    // Set before the connections, since the slots they lead to read the container through this
    // member.
    m_container = &container;
    connect(&container.read<shell::MainRailState>(), &shell::MainRailState::changed, this,
            &MainRailScreenState::selectedTabChanged);
    connect(&container.read<shell::MainRailDrawerVisibilityState>(), &shell::MainRailDrawerVisibilityState::changed,
            this, &MainRailScreenState::drawerOpenChanged);
    connect(&container.read<shell::FullScreenState>(), &shell::BoolState::changed, this,
            &MainRailScreenState::fullScreenChanged);
    // Brings later changes only. The state held at this moment raises no notice; connected() reads
    // it directly.
    connect(&container.read<NetworkStateNotifier>(), &NetworkStateNotifier::stateChanged, this,
            &MainRailScreenState::onNetworkState);
    connect(&container.read<library::LibraryLastReadBookStateNotifier>(),
            &library::LibraryLastReadBookStateNotifier::changed, this, &MainRailScreenState::updateLastRead);
    // A finished download may be the last-read book: its mark follows the queue too.
    connect(&container.read<library::BookDownloadStateNotifier>(), &library::BookDownloadStateNotifier::changed, this,
            [this] {
                Q_EMIT downloadQueueChanged();
                updateLastRead();
            });
    // The connections report changes, so a last-read book that is already there has to be fetched
    // once by hand.
    updateLastRead();
}

QVariantList MainRailScreenState::tabs() const
{
    QVariantList list;
    // kRailOrder decides the order on screen, while the icon keys are indexed by the tab's enum
    // value. Reordering the rail therefore leaves the icons matched, but a new GnbTab needs its
    // key at the index equal to its value.
    for (const GnbTab tab : kRailOrder) {
        list.append(QVariantMap{
            {u"tab"_s, int(tab)},
            {u"label"_s, label(tab)},
            {u"iconKey"_s, QString::fromLatin1(kTabIconKeys[int(tab)])},
            {u"selectedIcon"_s, selectedIcon(tab)},
        });
    }
    return list;
}

int MainRailScreenState::selectedTab() const
{
    // Home stands in as the selected tab until a container is attached.
    return m_container ? int(m_container->read<shell::MainRailState>().tab()) : int(GnbTab::home);
}

bool MainRailScreenState::drawerOpen() const
{
    return m_container && m_container->read<shell::MainRailDrawerVisibilityState>().visible();
}

QUrl MainRailScreenState::drawerSource() const
{
    const QUrl source(QString::fromLatin1(kDrawerSource));
    // Qt's file functions name a resource with a leading colon, so qrc:/a/B.qml is looked up as
    // :/a/B.qml. If it is not built in, the view gets an empty address instead of one that fails
    // to load.
    return QFile::exists(u":"_s + source.path()) ? source : QUrl();
}

bool MainRailScreenState::fullScreen() const
{
    return m_container && m_container->read<shell::FullScreenState>().value();
}

bool MainRailScreenState::connected() const
{
    // Counts as connected while there is no container, so the view does not start in its offline
    // look.
    return !m_container || m_container->read<NetworkStateNotifier>().state() == NetworkState::connected;
}

bool MainRailScreenState::storyBubbleShown() const
{
    const storage::PrefHelper *prefs = m_container ? m_container->find<storage::PrefHelper>() : nullptr;
    // The bubble is shown by default: missing or uninitialised preferences cannot say that it has
    // been dismissed.
    return !prefs || !prefs->isInitialised() || prefs->getShowStoryBubble();
}

bool MainRailScreenState::downloadQueueEmpty() const
{
    return !m_container || m_container->read<library::BookDownloadStateNotifier>().state().empty();
}

QString MainRailScreenState::webHost() const { return configuredHost(*m_container, hostkeys::webHost); }

std::shared_ptr<OpenBookHost> MainRailScreenState::opener()
{
    // Created on first use and then kept for later taps. It needs an attached container, which
    // onTapLastReadBook checks before it calls this.
    if (!m_opener) {
        m_opener = m_options.makeOpener
            ? m_options.makeOpener(*m_container, this)
            : std::shared_ptr<OpenBookHost>(library::OpenBookFlow::create(*m_container, this));
    }
    return m_opener;
}

// --- First appearance and disposal ---

void MainRailScreenState::appear()
{
    // Without a container the flag stays unset, so a later call can still do the start-up work;
    // after one success further calls do nothing.
    if (!m_container || m_appeared)
        return;
    m_appeared = true;
    m_container->read<shell::KeyUtil>().registerHotKeys();
    m_keysRegistered = true;
    m_container->read<shell::links::DeepLinkUtil>().checkInitialLink();
    runDetached(showUpdateNotes(), u"showUpdateNotes"_s);
}

QCoro::Task<void> MainRailScreenState::showUpdateNotes()
{
    if (!m_container)
        co_return;
    Container &container = *m_container;
    storage::PrefHelper *prefs = container.find<storage::PrefHelper>();
    // Leaves before the version is stored, so a start with unusable preferences does not use up
    // the notes.
    if (!prefs || !prefs->isInitialised())
        co_return;
    // Must be read before setLastVersion below overwrites it.
    const std::optional<QString> last = prefs->getLastVersion();
    const QString current
        = m_options.appVersion.isEmpty() ? shell::PackageInfo::current().version : m_options.appVersion;
    // Stored ahead of the checks that follow, so a version's notes are tried once even if the list
    // is damaged, has no entry or cannot be shown.
    prefs->setLastVersion(current);
    // A first start has no stored version and shows nothing; otherwise only a comparison result of
    // 1 goes on to the notes.
    if (!last || shell::compareVersion(*last, current) != 1)
        co_return;

    QList<storage::UpdateListModel> updates;
    try {
        const storage::UpdateRepository repository = m_options.updateListPath.isEmpty()
            ? storage::UpdateRepository()
            : storage::UpdateRepository(m_options.updateListPath);
        updates = repository.getUpdateList();
    } catch (const std::exception &e) {
        // A damaged update history shows no notes; the new version works all the same.
        PagoraLog::debug(u"showUpdateNotes: "_s + QString::fromUtf8(e.what()));
        co_return;
    }
    // The match is on the exact text: a running version 1.2.0 does not find an entry written as
    // 1.2.
    const auto entry = std::find_if(updates.begin(), updates.end(), [&current](const storage::UpdateListModel &update) {
        return update.version == current;
    });
    if (entry == updates.end())
        co_return;
    // An entry without content still brings up the dialog, with an empty body under the version
    // title.
    const QStringList lines = entry->contentList.value_or(QList<QString>());
    design::TextModalSpec spec = notice(u"업데이트 ("_s + current + u')', lines.join(u'\n'));
    spec.subtitleAlign = Qt::AlignLeft;
    design::DialogPresenter *presenter = container.find<design::DialogPresenter>();
    if (!presenter) {
        PagoraLog::info(u"showUpdateNotes skipped: no dialogs are registered"_s);
        co_return;
    }
    QCoro::Task<design::ModalResult> showing = presenter->showTextModal(std::move(spec));
    co_await std::move(showing);
}

// --- Taps ---

void MainRailScreenState::tapTab(int tab)
{
    // The number comes from outside as a plain int, so it is checked before the cast: -1 or
    // kGnbTabCount itself is ignored.
    if (tab < 0 || tab >= kGnbTabCount)
        return;
    runDetached(onTapMainRailGnb(GnbTab(tab)), u"onTapMainRailGnb"_s);
}

QCoro::Task<void> MainRailScreenState::onTapMainRailGnb(GnbTab tab)
{
    if (!m_container)
        co_return;
    Container &container = *m_container;
    PagoraLog::debug(u"onTapMainRailGnb index "_s + QString::number(int(tab)));
    // Comes before the connection check, so the drawer closes even when the tap is then refused.
    container.read<shell::MainRailDrawerVisibilityState>().setVisible(false);

    // The shelf opens in any network state. The other tabs need `connected`, so serviceUnavailable
    // is refused with the offline text as well, and the selected tab stays as it was.
    if (tab != GnbTab::shelf && container.read<NetworkStateNotifier>().state() != NetworkState::connected) {
        if (design::DialogPresenter *presenter = container.find<design::DialogPresenter>()) {
            QCoro::Task<design::ModalResult> showing = presenter->showTextModal(
                notice(QString::fromUtf8(kOfflineTitle), QString::fromUtf8(kOfflineTapMessage)));
            co_await std::move(showing);
        }
        co_return;
    }

    container.read<shell::MainRailState>().setTab(tab);
    if (tab == GnbTab::story) {
        if (storage::PrefHelper *prefs = container.find<storage::PrefHelper>(); prefs && prefs->isInitialised())
            prefs->setShowStoryBubble(false);
        // The value lives in the preferences, which this class does not listen to, so the view has
        // to be told here to read it again.
        Q_EMIT storyBubbleShownChanged();
    }
    container.read<shell::RouteNotifier>().router()->go(shell::routes::mainWebview);
    // The page loads on its own; the tap is over.
    if (MainWebviewController *web = container.find<MainWebviewController>())
        runDetached(web->openPage(url(tab, webHost())), u"openPage"_s);
    else
        PagoraLog::info(u"onTapMainRailGnb: no main web view is registered"_s);
}

void MainRailScreenState::tapLastRead()
{
    if (!m_lastRead)
        return;
    // The book is passed by value: updateLastRead() may replace m_lastRead while the opening is
    // still running.
    runDetached(onTapLastReadBook(*m_lastRead), u"onTapLastReadBook"_s);
}

QCoro::Task<void> MainRailScreenState::onTapLastReadBook(LastReadModel book)
{
    PagoraLog::debug(u"onTapLastReadBook "_s + lastReadText(book));
    // A second tap during an opening ends here; the flag comes back on once the first one is over.
    if (!m_lastReadTapEnabled || !m_container)
        co_return;
    setLastReadTapEnabled(false);
    // The screen may be destroyed while the book opens, so the code after the awaits goes through
    // this pointer.
    const QPointer<MainRailScreenState> self(this);
    // Held here: the flow stays while it runs, whatever happens to the screen.
    const std::shared_ptr<OpenBookHost> flow = opener();
    try {
        // An episode goes by its uuid, and an empty uuid falls back to the book. Without an
        // episode, bookSeq "12" and bookId "b7" open "12"; with no bookSeq, "b7" is used. With
        // neither key nothing opens and the tap is enabled again.
        const std::optional<QString> episodeUuid = book.episode ? book.episode->episodeUuid : std::nullopt;
        if (episodeUuid && !episodeUuid->isEmpty()) {
            QCoro::Task<bool> opening = flow->openEpisode(*episodeUuid, {});
            co_await std::move(opening);
        } else if (const std::optional<QString> key = book.bookSeq ? book.bookSeq : book.bookId) {
            QCoro::Task<bool> opening = flow->openBookBySeq(*key, {});
            co_await std::move(opening);
        }
    } catch (...) {
        // The flow reports its own failures; whatever escapes it must not leave the tap off.
        PagoraLog::info(u"onTapLastReadBook failed: "_s + describe(std::current_exception()));
    }
    if (self)
        self->setLastReadTapEnabled(true);
}

void MainRailScreenState::setLastReadTapEnabled(bool enabled)
{
    if (enabled == m_lastReadTapEnabled)
        return;
    m_lastReadTapEnabled = enabled;
    Q_EMIT lastReadTapEnabledChanged();
}

void MainRailScreenState::toggleDrawer()
{
    if (!m_container)
        return;
    auto &drawer = m_container->read<shell::MainRailDrawerVisibilityState>();
    drawer.setVisible(!drawer.visible());
}

void MainRailScreenState::closeDrawer()
{
    if (m_container)
        m_container->read<shell::MainRailDrawerVisibilityState>().setVisible(false);
}

void MainRailScreenState::hoverTab(int tab)
{
    if (tab == m_hoveredTab)
        return;
    m_hoveredTab = tab;
    Q_EMIT hoveredTabChanged();
}

// -1 matches no tab, and hoverTab leaves out the signal if nothing was hovered.
void MainRailScreenState::leaveTab() { hoverTab(-1); }

void MainRailScreenState::refresh()
{
    if (!m_container)
        return;
    // The two refreshes are independent: without a web view the last-read book is still read
    // again, and a change to it reaches the view through updateLastRead().
    if (MainWebviewController *web = m_container->find<MainWebviewController>())
        runDetached(web->reload(), u"reload"_s);
    runDetached(m_container->read<library::LibraryLastReadBookStateNotifier>().libraryLastBookReadRead(),
                u"libraryLastBookReadRead"_s);
}

// --- Network ---

void MainRailScreenState::onNetworkState(NetworkState state)
{
    // Emitted before the switch, so the view's connected value follows even in the cases that
    // return without a notice.
    Q_EMIT networkChanged();
    PagoraLog::debug(u"main rail screen network listen nextNetworkState "_s + enumText(state, "NetworkState"));
    design::DialogPresenter *presenter = m_container->find<design::DialogPresenter>();
    switch (state) {
    case NetworkState::disconnected: {
        // A repeated disconnected report must not stack a second notice on the first.
        if (m_offlineNoticeShown)
            return;
        // Set even when there is no presenter; in that case the return of the connection is what
        // clears it.
        m_offlineNoticeShown = true;
        if (!presenter)
            return;
        design::TextModalSpec spec = notice(QString::fromUtf8(kOfflineTitle), QString::fromUtf8(kOfflineNoticeMessage));
        spec.barrierDismissible = false;
        // The tag lets the connected case close this dialog by name and leave others open.
        spec.tag = QString::fromLatin1(kOfflineNoticeTag);
        // Say this notice gets serial 1. Reconnecting makes the serial 2 and closes it, and the
        // next loss shows a new notice with serial 3. If the first coroutine resumes only then,
        // its 1 does not match 3 and the flag of the newer notice stays set.
        const quint64 serial = ++m_offlineNoticeSerial;
        runDetached(
            [](QPointer<MainRailScreenState> self, QCoro::Task<design::ModalResult> showing,
               quint64 serial) -> QCoro::Task<void> {
                // When the member closes the notice the serial still matches, the flag clears, and
                // a later disconnected report can show it again.
                co_await std::move(showing);
                // A notice closed by the returning connection may resume after a newer one is up.
                if (self && self->m_offlineNoticeSerial == serial)
                    self->m_offlineNoticeShown = false;
            }(QPointer<MainRailScreenState>(this), presenter->showTextModal(std::move(spec)), serial),
            u"offline notice"_s);
        return;
    }
    // This case keeps no flag: each report of the state shows its notice, and an offline notice
    // already up is left alone.
    case NetworkState::serviceUnavailable:
        if (presenter) {
            runDetached([](QCoro::Task<design::ModalResult> showing)
                            -> QCoro::Task<void> { co_await std::move(showing); }(presenter->showTextModal(
                                notice(QString::fromUtf8(kMaintenanceTitle), QString::fromUtf8(kMaintenanceMessage)))),
                        u"maintenance notice"_s);
        }
        return;
    case NetworkState::connected:
        // The offline notice alone goes; whatever the member has opened over it stays.
        if (m_offlineNoticeShown) {
            // Flag and serial change before close(), since closing may resume the waiting
            // coroutine at once, and it must already find its serial outdated.
            m_offlineNoticeShown = false;
            ++m_offlineNoticeSerial;
            if (presenter)
                presenter->close(QString::fromLatin1(kOfflineNoticeTag));
        }
        return;
    }
}

// --- Last-read book ---

void MainRailScreenState::updateLastRead()
{
    const std::optional<LastReadModel> &book = m_container->read<library::LibraryLastReadBookStateNotifier>().state();
    // The rail shows a last-read book only when it names one.
    std::optional<LastReadModel> shown;
    if (book && book->bookId && !book->bookId->isEmpty())
        shown = *book;
    QString thumbnail;
    bool downloaded = false;
    if (shown) {
        // The book's own picture comes first, then the flavor's configured placeholder, then the
        // built-in one. An empty address counts as missing.
        thumbnail = shown->contentThumbUrl && !shown->contentThumbUrl->isEmpty()
            ? *shown->contentThumbUrl
            : m_container->read<FlavorConfig>()
                  .variable(library::kNoThumbnailUrlKey)
                  .value_or(QString::fromLatin1(library::kDefaultNoThumbnailUrl));
        downloaded = isDownloaded(*shown);
    }
    // The three members are replaced together after all lookups, so a listener of the signal below
    // does not see a new book with the old picture or mark.
    m_lastRead = std::move(shown);
    m_lastReadThumbnail = thumbnail;
    m_lastReadDownloaded = downloaded;
    Q_EMIT lastReadChanged();
}

bool MainRailScreenState::isDownloaded(const LastReadModel &book) const
{
    auto *database = m_container->find<storage::DatabaseStateNotifier>();
    if (!database)
        return false;
    try {
        // Follows the same order as the tap, episode uuid before bookSeq before bookId, so the
        // mark describes the item a tap would open. An episode is judged by its own row, not by
        // its book's.
        if (book.episode && book.episode->episodeUuid && !book.episode->episodeUuid->isEmpty())
            return database->getEpisode(*book.episode->episodeUuid).has_value();
        const std::optional<QString> key = book.bookSeq ? book.bookSeq : book.bookId;
        return key && database->getBook(*key).has_value();
    } catch (const std::exception &e) {
        // A failed lookup counts as not downloaded, so the last-read entry still appears, without
        // its mark.
        PagoraLog::info(u"last-read lookup failed: "_s + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace tindral::ui::rail
