/*
 * Feeds the shelf header and carries out its taps. The getters keep no copies: they read the
 * network and library notifiers in the container on each call, and a change in either is passed on
 * as the single changed signal. Until a container is attached they give empty or false values.
 * Taps start coroutines that run detached: a menu shows its rows, waits for the pick, then opens a
 * page in the main web view, starts the tour or copies a share link. Code that resumes after a
 * wait must not assume that this object still exists.
 */
#include "ui/shelf/my_shelf_state.h"

#include "design/design_system.h"
#include "design/modal/dialog_presenter.h"
#include "library/state/library_state.h"
#include "service/http/http_types.h"
#include "service/http/network_state_notifier.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/overlays.h"
#include "service/neighbours/session_preferences.h"
#include "service/util/detached.h"
#include "storage/pref_helper.h"
#include "ui/shelf/shelf_share_link.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::ui {

namespace {

using design::AssetToken;

constexpr int kMenuIconSize = 16;
// Positions in the list made by menuRows(), counted from 0; they must move with the rows.
constexpr int kTutorialRow = 3;
constexpr int kShareRow = 4;

// Pictures load only from http(s): another scheme would show a local file.
QUrl pictureUrl(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return {};
    const QUrl url(*text);
    const QString scheme = url.scheme().toLower();
    // A relative address such as "cover.png" has neither scheme nor host and gives an empty url as
    // well.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    return url;
}

// Zero is shown like a missing count, with kNoCount instead of a digit.
QString countText(const std::optional<qint64> &count)
{
    return count && *count != 0 ? QString::number(*count) : QLatin1String(MyShelfState::kNoCount);
}

// Encodes characters such as & and =, so that the value cannot start another parameter. The
// encoded bytes are plain ASCII, which is why reading them as Latin-1 loses nothing.
QString queryValue(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

} // namespace

MyShelfState::MyShelfState(QObject *parent)
    : QObject(parent)
{
}

MyShelfState::MyShelfState(Container &container, QObject *parent)
    : QObject(parent)
{
    attach(container);
}

MyShelfState::~MyShelfState() = default;

// The engine is looked up here because QML has not yet tied the object to it while the constructor
// runs. A state that was given its container in C++ keeps it.
void MyShelfState::componentComplete()
{
    if (m_container)
        return;
    if (Container *container = design::containerForEngine(qmlEngine(this)))
        attach(*container);
    else
        PagoraLog::info(u"MyShelfState: no container for this engine"_s);
}

void MyShelfState::attach(Container &container)
{
    // Set before the signal at the end, since the getters that listeners call in response go
    // through it.
    m_container = &container;
    m_scroll = &container.read<ShelfScrollState>();
    connect(&container.read<NetworkStateNotifier>(), &NetworkStateNotifier::stateChanged, this, &MyShelfState::changed);
    connect(&container.read<library::LibraryInfoStateNotifier>(), &library::LibraryInfoStateNotifier::changed, this,
            &MyShelfState::changed);
    // Values read before this point were the empty ones, so listeners are told to read again.
    Q_EMIT changed();
}

// --- What the header shows ---

bool MyShelfState::online() const
{
    // Having no container counts as offline.
    return m_container && m_container->read<NetworkStateNotifier>().state() == NetworkState::connected;
}

bool MyShelfState::hasLibraryInfo() const
{
    return m_container && m_container->read<library::LibraryInfoStateNotifier>().state().has_value();
}

namespace {
// Null without a container or before the information has arrived. The pointer leads into the
// notifier's state, so use it at once and do not hold it across a co_await, during which the state
// may be replaced.
const LibraryInfoModel *libraryInfo(Container *container)
{
    if (!container)
        return nullptr;
    const std::optional<LibraryInfoModel> &info = container->read<library::LibraryInfoStateNotifier>().state();
    return info ? &*info : nullptr;
}
} // namespace

bool MyShelfState::paid() const
{
    const LibraryInfoModel *info = libraryInfo(m_container);
    return info && info->isPaid.value_or(false);
}

QString MyShelfState::nickname() const
{
    if (!m_container)
        return {};
    // Online, the name comes from the library information alone and stays empty until that
    // arrives; the stored name is used only when offline.
    if (online()) {
        const LibraryInfoModel *info = libraryInfo(m_container);
        return info ? info->memberNickname.value_or(QString()) : QString();
    }
    const auto *prefs = m_container->find<storage::PrefHelper>();
    return prefs ? prefs->getMemberNickname().value_or(QString()) : QString();
}

QUrl MyShelfState::avatarUrl() const
{
    const LibraryInfoModel *info = libraryInfo(m_container);
    // Offline the url is empty even if the library information is still held, unlike the counts
    // and the goal, which go on showing it.
    return online() && info ? pictureUrl(info->memberThumbUrl) : QUrl();
}

QUrl MyShelfState::backgroundUrl() const
{
    const LibraryInfoModel *info = libraryInfo(m_container);
    return online() && info ? pictureUrl(info->libraryThumbnail) : QUrl();
}

bool MyShelfState::preReader() const
{
    const LibraryInfoModel *info = libraryInfo(m_container);
    return info && info->isPreReader.value_or(false);
}

QString MyShelfState::followingText() const
{
    const LibraryInfoModel *info = libraryInfo(m_container);
    return countText(info ? info->followingCount : std::nullopt);
}

QString MyShelfState::followerText() const
{
    const LibraryInfoModel *info = libraryInfo(m_container);
    return countText(info ? info->followerCount : std::nullopt);
}

// True only when goalCount itself is present. The goal texts below rely on this: after it they
// follow the same pointers without testing them again.
bool MyShelfState::hasGoal() const
{
    const LibraryInfoModel *info = libraryInfo(m_container);
    return info && info->pagoraGoal && info->pagoraGoal->goalCount;
}

QString MyShelfState::goalCountText() const
{
    // A goalCount of 30 gives "30일 목표".
    return hasGoal() ? QString::number(*libraryInfo(m_container)->pagoraGoal->goalCount) + u"일 목표"_s : QString();
}

QString MyShelfState::pagoraCountText() const
{
    if (!hasGoal())
        return {};
    const std::optional<qint64> count = libraryInfo(m_container)->pagoraGoal->pagoraCount;
    // A missing count leaves the unit alone, "파고라"; a count of 12 gives "12파고라".
    return (count ? QString::number(*count) : QString()) + u"파고라"_s;
}

QString MyShelfState::dayPassedText() const
{
    if (!hasGoal())
        return {};
    // Here a missing value becomes 0, giving "0일째".
    return QString::number(libraryInfo(m_container)->pagoraGoal->pagoraGoalDayPassed.value_or(0)) + u"일째"_s;
}

QString MyShelfState::goalChipText() const
{
    // No goal and a goal without a status both become an empty string, which matches no code and
    // gives an empty chip text.
    const QString status
        = hasGoal() ? libraryInfo(m_container)->pagoraGoal->goalSucessStatus.value_or(QString()) : QString();
    if (status == u"SUCC")
        return u"성공"_s;
    if (status == u"PROG")
        return u"진행중"_s;
    if (status == u"FAIL")
        return u"종료"_s;
    return {};
}

// Gives a colour's name, not its value. The status codes are the ones goalChipText tests, so a new
// code belongs in both; an unknown one gets "primary" with no text.
QString MyShelfState::goalChipColor() const
{
    const QString status
        = hasGoal() ? libraryInfo(m_container)->pagoraGoal->goalSucessStatus.value_or(QString()) : QString();
    if (status == u"SUCC")
        return u"success"_s;
    if (status == u"PROG")
        return u"audio"_s;
    if (status == u"FAIL")
        return u"ui07"_s;
    return u"primary"_s;
}

// A favourite book without a name counts as none, which also withholds its picture. The name and
// picture getters dereference the chain on the strength of this test.
bool MyShelfState::hasFavorite() const
{
    const LibraryInfoModel *info = libraryInfo(m_container);
    return info && info->favoriteBook && info->favoriteBook->contentInfo
        && info->favoriteBook->contentInfo->contentName;
}

QString MyShelfState::favoriteName() const
{
    return hasFavorite() ? *libraryInfo(m_container)->favoriteBook->contentInfo->contentName : QString();
}

QUrl MyShelfState::favoriteThumbUrl() const
{
    return hasFavorite() ? pictureUrl(libraryInfo(m_container)->favoriteBook->contentInfo->contentThumbUrl) : QUrl();
}

// --- Pages and menus ---

QString MyShelfState::webAddress(const QString &path)
{
    return ServiceHosts::forEnvironment(envnames::production).webHost + path;
}

QList<MyShelfState::MenuRow> MyShelfState::writeRows()
{
    return {
        {{AssetToken::post, u"포스트 쓰기"_s, kMenuIconSize}, u"/v3/post/write"_s},
        {{AssetToken::publish, u"독서 다이어리 쓰기"_s, kMenuIconSize}, u"/v3/post/write?type=diary"_s},
        {{AssetToken::review, u"한 줄 리뷰 쓰기"_s, kMenuIconSize}, u"/v3/today/reviewBookSearch"_s},
    };
}

// The last two rows have no path because menuAction() sends them elsewhere. It knows them by
// position: with a row added at the top, index 3 would be the "좋아요 한 독서노트" row, and tapping it
// would start the tour.
QList<MyShelfState::MenuRow> MyShelfState::menuRows()
{
    return {
        {{AssetToken::profile, u"프로필 편집"_s, kMenuIconSize}, u"/v3/myshelf/profile"_s},
        {{AssetToken::lock, u"공개 설정"_s, kMenuIconSize}, u"/v3/myshelf/private"_s},
        {{AssetToken::heart16, u"좋아요 한 독서노트"_s, kMenuIconSize}, u"/v3/myshelf/like"_s},
        {{AssetToken::questionMark, u"도움말 다시보기"_s, kMenuIconSize}, {}},
        {{AssetToken::share16, u"내서재 공유"_s, kMenuIconSize}, {}},
    };
}

MyShelfState::MenuAction MyShelfState::menuAction(int row)
{
    if (row == kTutorialRow)
        return MenuAction::tutorial;
    if (row == kShareRow)
        return MenuAction::share;
    // Every other index counts as a page, so its row needs a path.
    return MenuAction::page;
}

QString MyShelfState::storedLibrarySeq() const
{
    const SessionPreferences *prefs = m_container ? m_container->find<SessionPreferences>() : nullptr;
    return prefs ? prefs->getLibrarySeq().value_or(QString()) : QString();
}

void MyShelfState::openPage(const QString &path)
{
    if (!m_container)
        return;
    // The web view is looked up at each call and may be absent; the tap is then logged and
    // dropped.
    MainWebviewController *webview = m_container->find<MainWebviewController>();
    if (!webview) {
        PagoraLog::info(u"MyShelfState: no main web view for "_s + path);
        return;
    }
    runDetached(webview->openPage(webAddress(path)), u"shelf openPage"_s);
}

void MyShelfState::openFollow(const QString &to)
{
    // The stored number is used, so this does not depend on the library information having
    // arrived. A missing number leaves its value empty.
    openPage(QLatin1String(kFollowPath) + queryValue(storedLibrarySeq()) + u"&to="_s + to);
}

// With a goal the tap leads to its board, without one to the page for planning it.
void MyShelfState::onTapGoal() { openPage(QLatin1String(hasGoal() ? kGoalBoardPath : kGoalPlanPath)); }

void MyShelfState::onTapFavorite()
{
    const LibraryInfoModel *info = libraryInfo(m_container);
    // This number comes from the library information, not from the preferences as in openFollow;
    // without it the path ends in an empty value.
    const QString librarySeq = info && info->librarySeq ? QString::number(*info->librarySeq) : QString();
    openPage(QLatin1String(kFavoritePath) + librarySeq);
}

void MyShelfState::onTapWriteBtn() { runDetached(showWriteMenu(), u"shelf write menu"_s); }

void MyShelfState::onTapMenuBtn() { runDetached(showMenu(), u"shelf menu"_s); }

// Shows the rows and gives the picked index, or nothing when the list was dismissed, the index is
// out of range or this object was destroyed meanwhile. The rows are taken by value so that they
// live in the coroutine for as long as the dialog is open.
QCoro::Task<std::optional<int>> MyShelfState::pickRow(design::DialogPresenter &presenter, QList<MenuRow> rows)
{
    QList<ListModalItem> items;
    for (const MenuRow &row : rows)
        items.append(row.item);
    // Made before the wait, because afterwards there may be no object left to make it from.
    QPointer<MyShelfState> guard(this);
    QCoro::Task<std::optional<int>> showing = showListModal(presenter, items);
    const std::optional<int> picked = co_await std::move(showing);
    if (!guard || !picked || *picked < 0 || *picked >= rows.size())
        co_return std::nullopt;
    co_return picked;
}

QCoro::Task<void> MyShelfState::showWriteMenu()
{
    design::DialogPresenter *presenter = m_container ? m_container->find<design::DialogPresenter>() : nullptr;
    if (!presenter)
        co_return;
    const QList<MenuRow> rows = writeRows();
    QCoro::Task<std::optional<int>> picking = pickRow(*presenter, rows);
    // A value means that pickRow found this object alive and the index within the rows, so the
    // member call and at() need no further test.
    if (const std::optional<int> picked = co_await std::move(picking))
        openPage(rows.at(*picked).path);
}

QCoro::Task<void> MyShelfState::showMenu()
{
    design::DialogPresenter *presenter = m_container ? m_container->find<design::DialogPresenter>() : nullptr;
    if (!presenter)
        co_return;
    // The same list serves for showing and for the lookup after the pick, so the index means the
    // same row in both.
    const QList<MenuRow> rows = menuRows();
    QCoro::Task<std::optional<int>> picking = pickRow(*presenter, rows);
    const std::optional<int> picked = co_await std::move(picking);
    if (!picked)
        co_return;
    switch (menuAction(*picked)) {
    case MenuAction::page: openPage(rows.at(*picked).path); break;
    case MenuAction::tutorial: {
        QCoro::Task<void> tour = showTutorialModal(*presenter);
        co_await std::move(tour);
        break;
    }
    case MenuAction::share: {
        QCoro::Task<void> sharing = shareShelf();
        co_await std::move(sharing);
        break;
    }
    }
}

QCoro::Task<void> MyShelfState::shareShelf()
{
    if (!m_container)
        co_return;
    // Taken before the wait: the rest of the function uses this reference and no member, so it
    // does not need this object once the link is being made. The container must outlive the wait.
    Container &container = *m_container;
    QString link;
    try {
        QCoro::Task<QString> creating = ShelfShareLink::create(container);
        link = co_await std::move(creating);
    } catch (const HttpRequestError &e) {
        // The error's address carries the link-shortening key: only the status is logged.
        PagoraLog::info(u"Shelf share link failed: status "_s
                        + (e.statusCode() ? QString::number(*e.statusCode()) : enumName(e.kind())));
        co_return;
    } catch (const std::exception &e) {
        PagoraLog::info(u"Shelf share link failed: "_s + QString::fromUtf8(e.what()));
        co_return;
    }
    // No link is a failure too: copying "" would wipe the member's clipboard under a success toast.
    if (link.isEmpty()) {
        PagoraLog::info(u"Shelf share link failed: the reply has no shortLink"_s);
        co_return;
    }
    QGuiApplication::clipboard()->setText(link);
    showToastDetached(container, QString::fromUtf8(kCopiedToast));
}

// --- Refresh ---

void MyShelfState::onTapRefresh() { runDetached(refresh(), u"shelf refresh"_s); }

// Asks the platform for the network state again, and shows the maintenance notice if that throws.
// A call made while another is running returns at once.
QCoro::Task<void> MyShelfState::refresh()
{
    if (!m_container || m_refreshing)
        co_return;
    Container &container = *m_container;
    QPointer<MyShelfState> guard(this);
    // Raised before the first wait, so that a second tap during it finds the flag set.
    m_refreshing = true;
    Q_EMIT refreshingChanged();
    bool failed = false;
    try {
        QCoro::Task<void> refreshing = container.read<NetworkStateNotifier>().refreshFromPlatform();
        co_await std::move(refreshing);
    } catch (const std::exception &e) {
        PagoraLog::info(u"Shelf refresh failed: "_s + QString::fromUtf8(e.what()));
        // Only noted here, because C++ does not allow co_await inside a catch handler; the notice
        // is shown further down.
        failed = true;
    }
    // From here on members are touched, so a destroyed object ends the work, and no notice
    // appears.
    if (!guard)
        co_return;
    // Lowered before the notice is awaited, so that an open dialog does not keep the screen in its
    // refreshing state.
    m_refreshing = false;
    Q_EMIT refreshingChanged();
    if (!failed)
        co_return;
    design::DialogPresenter *presenter = container.find<design::DialogPresenter>();
    if (!presenter)
        co_return;
    design::TextModalSpec spec;
    spec.title = QString::fromUtf8(kMaintenanceTitle);
    spec.subtitle = QString::fromUtf8(kMaintenanceMessage);
    spec.type = design::ModalType::primaryOneButton;
    QCoro::Task<design::ModalResult> showing = presenter->showTextModal(spec);
    co_await std::move(showing);
}

} // namespace tindral::ui
