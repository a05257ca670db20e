/*
 * Derives the texts, flags and cover that one QML shelf cell shows from its current item, and runs
 * the taps made on it. The container comes in through the constructor or is looked up in
 * componentComplete(); attach() then subscribes to reading progress, subscription and network,
 * whose changes are passed on as this object's own signals. The text and flag getters compute on
 * each read from the item and the container's state, while the cover is decided once per change
 * and kept. Opening, the episode list and the detail page are coroutines that may outlast the cell
 * or its book, so they copy what they need before waiting.
 */
#include "ui/shelf/responsive_book_state.h"

#include "design/design_system.h"
#include "design/modal/dialog_presenter.h"
#include "library/download/book_download_state_notifier.h"
#include "library/open/open_book_flow.h"
#include "library/state/shelf_cells.h"
#include "service/http/flavor_config.h"
#include "service/http/network_state_notifier.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/overlays.h"
#include "service/neighbours/session_preferences.h"
#include "service/rest/rest_client.h"
#include "service/util/detached.h"
#include "shell/session/member_state.h"
#include "storage/state/database_state_notifier.h"
#include "ui/dialogs/episode_list_source.h"
#include "ui/dialogs/list_dialogs.h"

#include <QPointer>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace tindral::ui {
namespace {

constexpr qint64 kAiLeaderValue = 2;
constexpr qint64 kAudioCategoryValue = 1;
constexpr qint64 kChatBookContentCode = 876;

bool isTrue(const std::optional<bool> &flag) { return flag.value_or(false); }

// The close date as the service sends it, read as a whole number; 0 when it is not one.
qint64 closeDateNumber(const std::optional<QString> &text)
{
    // The whole trimmed text must be a number: " 12 " gives 12, while "2030-01-02" or an absent
    // value gives 0.
    bool ok = false;
    const qint64 value = text.value_or(QString()).trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

const BookModel &emptyBook()
{
    // One shared instance, so that book() can return a reference even when the cell has no book.
    static const BookModel book;
    return book;
}

} // namespace

ResponsiveBookState::ResponsiveBookState(QObject *parent)
    : QObject(parent)
{
}

ResponsiveBookState::ResponsiveBookState(Container &container, QObject *parent)
    : QObject(parent)
{
    attach(container);
}

ResponsiveBookState::~ResponsiveBookState() = default;

void ResponsiveBookState::componentComplete()
{
    // A container given to the constructor is already attached; attaching again would connect
    // every signal twice.
    if (m_container)
        return;
    if (Container *container = design::containerForEngine(qmlEngine(this)))
        attach(*container);
    else
        PagoraLog::info(u"ResponsiveBookState: no container for this engine"_s);
}

void ResponsiveBookState::attach(Container &container)
{
    m_container = &container;
    connect(&container.read<library::ReadingBookSeqState>(), &library::ReadingBookSeqState::changed, this,
            &ResponsiveBookState::percentChanged);
    connect(&container.read<shell::MemberPremiumStateNotifier>(), &shell::MemberPremiumStateNotifier::changed, this,
            &ResponsiveBookState::lockChanged);
    // The network state is one of the inputs to the cover, so a change has to decide it again as
    // well as update `online`.
    connect(&container.read<NetworkStateNotifier>(), &NetworkStateNotifier::stateChanged, this, [this] {
        Q_EMIT networkChanged();
        refreshCover();
    });
    // An item may have been set before the container was known, and its cover then rests on the
    // defaults in decideCover(); this decides it again with the real state.
    refreshCover();
}

// The reference holds only until setItem() replaces the item, so a coroutine must copy what it
// needs from it before it suspends.
const BookModel &ResponsiveBookState::book() const { return m_item.book ? *m_item.book : emptyBook(); }

void ResponsiveBookState::setItem(const ShelfBookItem &item)
{
    if (item == m_item)
        return;
    // Compared before m_item is overwritten. An update of the same book, such as new progress,
    // keeps hover, guard and flow; a cell that had no book so far counts as changed.
    const bool anotherBook = item.bookId() != m_item.bookId() || !m_item.book;
    m_item = item;
    if (anotherBook) {
        // Raised before the guard is released, so an open still running for the previous book
        // finds another number and leaves the new book's guard alone. Resetting m_flow drops only
        // the cell's share: the running open holds its own through its ShelfBookOpener.
        ++m_generation;
        m_flow.reset();
        setTapReady(true);
        if (m_hover) {
            m_hover = false;
            Q_EMIT hoverChanged();
        }
    }
    // The properties are spread over several notify signals, so each group that reads the item has
    // to be announced: `locked` depends on the badge, and `percentText` and `separator` on the
    // book.
    Q_EMIT itemChanged();
    Q_EMIT lockChanged();
    refreshCover();
    Q_EMIT percentChanged();
}

bool ResponsiveBookState::readable() const
{
    const BookModel &b = book();
    // One of the three is enough, and an absent canRent counts as rentable. With canRent false, 3
    // days left still make the book readable; 0 or no days do not.
    return isTrue(b.isEpisode) || b.canRent.value_or(true) || b.expireDDay.value_or(0) > 0;
}

bool ResponsiveBookState::unsupported() const
{
    // An absent file type equals neither value, so such a book counts as supported.
    const std::optional<FileTypeCode> type = book().fileTypeCode;
    return type == FileTypeCode::objetMovieBook || type == FileTypeCode::chatBook;
}

bool ResponsiveBookState::online() const
{
    return !m_container || m_container->read<NetworkStateNotifier>().state() == NetworkState::connected;
}

bool ResponsiveBookState::locked() const
{
    const BookModel &b = book();
    // A free book is never locked, so this comes before the container and the subscription are
    // looked at.
    if (b.badge && isTrue(b.badge->isFree))
        return false;
    if (!m_container)
        return true;
    // Only a subscription known to be off locks: before the flag is loaded (a start without the
    // service) the downloaded books stay readable.
    const std::optional<bool> premium = m_container->read<shell::MemberPremiumStateNotifier>().state().premiumYn;
    return premium.has_value() && !*premium;
}

QVariantList ResponsiveBookState::badges() const
{
    QVariantList list;
    for (const BadgeEntry &entry : bookBadges(book())) {
        list.append(QVariantMap{{u"asset"_s, entry.asset},
                                {u"label"_s, entry.label},
                                {u"labelSize"_s, entry.labelSize},
                                {u"offset"_s, entry.offset}});
    }
    return list;
}

QPointF ResponsiveBookState::badgeOffset() const { return badgeColumnOffset(book()); }

void ResponsiveBookState::refreshCover()
{
    m_cover = m_item.book ? decideCover() : CoverSource{};
    Q_EMIT coverChanged();
}

CoverSource ResponsiveBookState::decideCover() const
{
    // These defaults serve a cell without a container: connected, adult content allowed, the
    // built-in placeholder address. Missing preferences or a missing configured address also leave
    // the matching default in place.
    NetworkState network = NetworkState::connected;
    bool adultValid = true;
    QString noThumbnail = QString::fromLatin1(library::kDefaultNoThumbnailUrl);
    if (m_container) {
        network = m_container->read<NetworkStateNotifier>().state();
        if (const auto *prefs = m_container->find<SessionPreferences>())
            adultValid = prefs->getAdultValid();
        noThumbnail = m_container->read<FlavorConfig>().variable(library::kNoThumbnailUrlKey).value_or(noThumbnail);
    }
    return coverSource(book(), network, adultValid, noThumbnail);
}

void ResponsiveBookState::measure(double width)
{
    if (width <= 0)
        return; // not laid out yet
    const double cap = coverCap(width, m_coverMaxHeight);
    // A new width that gives the same cap emits nothing, so a layout pass does not set off another
    // one needlessly.
    if (cap == m_coverMaxHeight)
        return;
    m_coverMaxHeight = cap;
    Q_EMIT coverMaxHeightChanged();
}

// --- The text block ---

QString ResponsiveBookState::title() const
{
    const BookModel &b = book();
    // A volume goes by the name of its series; without a series name it falls back to the content
    // name.
    if (b.seriesType == kSeriesTypeVolume && b.series && b.seriesName)
        return *b.seriesName;
    return b.contentName.value_or(QString());
}

QString ResponsiveBookState::author() const
{
    // Only an absent author gets the placeholder; an empty one stays empty.
    const std::optional<QString> &author = book().author;
    return author ? *author : u"없음"_s;
}

QString ResponsiveBookState::contentChipText() const
{
    const BookModel &b = book();
    // The content code is tested before the file type, so it decides when both would match.
    // contentChipColor() tests the same code to keep text and colour in step.
    if (b.contentCode == kChatBookContentCode)
        return u"챗북"_s;
    if (b.fileTypeCode == FileTypeCode::docent || b.fileTypeCode == FileTypeCode::docentBook)
        return u"도슨트북"_s;
    return {};
}

QString ResponsiveBookState::contentChipColor() const
{
    return book().contentCode == kChatBookContentCode ? u"chatbook"_s : u"text04"_s;
}

QString ResponsiveBookState::audioLabel(const std::optional<qint64> &category, const std::optional<qint64> &leader)
{
    if (!category && !leader)
        return {};
    // Category 1 with leader 2 gives "AI 오디오"; category 1 without a leader gives "오디오".
    if (leader == kAiLeaderValue)
        return u"AI "_s + (category == kAudioCategoryValue ? u"오디오"_s : QString());
    return u"오디오"_s;
}

QString ResponsiveBookState::audioChipText() const
{
    const std::optional<BookBadgeModel> &badge = book().badge;
    if (!badge)
        return {};
    const QString label = audioLabel(badge->audioCategoryIconValue, badge->audioLeaderIconValue);
    if (label.isEmpty())
        return {};
    // "AI 오디오" becomes "AI 오디오북" with no downloaded episodes and "AI 오디오 웹소설" with three.
    return label + (m_item.downloadedEpisodeCount > 0 ? u" 웹소설"_s : u"북"_s);
}

QString ResponsiveBookState::narrator() const
{
    if (audioChipText().isEmpty() || m_item.downloadedEpisodeCount > 0)
        return {};
    return book().readerName.value_or(QString());
}

QString ResponsiveBookState::episodeCountText() const
{
    if (m_item.downloadedEpisodeCount <= 0)
        return {};
    return QString::number(m_item.downloadedEpisodeCount) + u"개 회차 다운로드"_s;
}

QString ResponsiveBookState::percentText() const
{
    const BookModel &b = book();
    std::optional<qint64> percent = b.readPercent;
    // Progress held in the container wins over the percentage stored with the item. An entry
    // without a value does not erase the stored one.
    if (m_container && b.bookId) {
        const auto &map = m_container->read<library::ReadingBookSeqState>().value();
        if (const auto it = map.constFind(*b.bookId); it != map.constEnd() && it->has_value())
            percent = **it;
    }
    // Zero progress shows as "0%"; only an unknown percentage gives an empty text.
    return percent ? QString::number(*percent) + u'%' : QString();
}

// Needed only when there is text on both sides. It notifies through percentChanged, which
// setItem() emits too, so a change in the days left also reaches it.
bool ResponsiveBookState::separator() const { return !percentText().isEmpty() && book().expireDDay.value_or(0) != 0; }

QString ResponsiveBookState::daysText() const
{
    const qint64 days = book().expireDDay.value_or(0);
    return days != 0 ? u" %1일 남음"_s.arg(days) : QString();
}

QString ResponsiveBookState::daysColor() const
{
    const BookModel &b = book();
    // The days are in the normal colour only for a rentable book whose number is above the limit:
    // "8" gives text03, "7" gives error. An absent or unreadable value counts as 0 and gives
    // error.
    return isTrue(b.canRent) && closeDateNumber(b.serviceCloseDate) > kCloseDateUrgentDays ? u"text03"_s : u"error"_s;
}

// --- Actions ---

void ResponsiveBookState::setHover(bool hover)
{
    // A request to hover over a book that cannot be opened is stored as false; leaving the cover
    // clears the hover in either case.
    const bool value = hover && openable();
    if (value == m_hover)
        return;
    m_hover = value;
    Q_EMIT hoverChanged();
}

void ResponsiveBookState::setTapReady(bool ready)
{
    if (ready == m_tapReady)
        return;
    m_tapReady = ready;
    Q_EMIT tapReadyChanged();
}

void ResponsiveBookState::toast(const QString &message)
{
    if (m_container)
        showToastDetached(*m_container, message);
    else
        PagoraLog::info(u"toast skipped: the cell has no container"_s);
}

void ResponsiveBookState::onTapUnSupport()
{
    // The file type is checked first, so a book that is both unsupported and not rentable gets the
    // unsupported message.
    if (unsupported())
        toast(QString::fromUtf8(kUnsupportedToast));
    else if (!isTrue(book().canRent))
        toast(QString::fromUtf8(kNotInServiceToast));
}

ShelfBookOpener ResponsiveBookState::opener()
{
    // Only openBook is tested, so a replacement must fill in both functions: calling an empty
    // std::function throws.
    if (m_opener.openBook)
        return m_opener;
    // Dereferences m_container, so callers check it first. The flow is made on first use and kept
    // until the cell gets another book.
    if (!m_flow)
        m_flow = library::OpenBookFlow::create(*m_container, this);
    // The lambdas capture this copy, not the cell, so the flow lives as long as the open that uses
    // it, even if the cell is reused or destroyed.
    const std::shared_ptr<library::OpenBookFlow> flow = m_flow;
    return {
        .openBook = [flow](std::shared_ptr<BookModel> book) { return flow->openBook(std::move(book)); },
        .downloadEpisode
        = [flow](std::shared_ptr<EpisodeModel> episode) { return flow->downloadEpisode(std::move(episode)); },
    };
}

void ResponsiveBookState::onTapHoverView() { runDetached(tapHoverView(), u"onTapHoverView"_s); }

QCoro::Task<void> ResponsiveBookState::tapHoverView()
{
    if (!m_tapReady || !m_container || !m_item.book)
        co_return;
    // An episode title opens its list instead and returns before the guard is taken.
    if (isTrue(book().isEpisode)) {
        QCoro::Task<void> showing = showEpisodes(m_item.bookId());
        co_await std::move(showing);
        co_return;
    }
    // Taken before the wait: afterwards the cell may be gone or show another book, and these two
    // values tell which.
    const QPointer<ResponsiveBookState> self(this);
    const quint64 generation = m_generation;
    auto target = std::make_shared<BookModel>(book());
    const ShelfBookOpener open = opener();
    // Closed before the wait, so a second tap during the open ends at the first check above.
    setTapReady(false);
    // The guard comes back on every path, a failed open included; but only for the book it was
    // taken for: a reused cell showing another book by now has its own.
    try {
        QCoro::Task<bool> opening = open.openBook(std::move(target));
        co_await std::move(opening);
    } catch (const std::exception &error) {
        PagoraLog::info(u"openBook failed: "_s + QString::fromUtf8(error.what()));
    }
    // If the open began at generation 4 and the cell was reused meanwhile, it is now 5 and the
    // guard stays as the new book has it. `self` is tested first because the cell may no longer
    // exist.
    if (self && self->m_generation == generation)
        self->setTapReady(true);
}

QCoro::Task<void> ResponsiveBookState::showEpisodes(QString bookId)
{
    auto *presenter = m_container->find<design::DialogPresenter>();
    if (!presenter) {
        PagoraLog::info(u"the episode list was not shown: no dialog presenter"_s);
        co_return;
    }
    // The source stays in the coroutine's frame until the modal has closed, since the modal is
    // built on a reference to it.
    auto source = std::make_unique<EpisodeListSource>(
        m_container->read<storage::DatabaseStateNotifier>().watchEpisodes(bookId));
    connect(source.get(), &EpisodeListSource::itemTapped, this, &ResponsiveBookState::onEpisodeTapItem);
    design::ModalSpec spec = episodeListModalSpec(*source);
    spec.barrierColor = QColor::fromRgba(kEpisodeBarrierColor);
    QCoro::Task<QVariant> showing = presenter->showModal(std::move(spec));
    // Nothing after this wait touches the cell, so it may go away while the list is open.
    co_await std::move(showing);
}

void ResponsiveBookState::onEpisodeTapItem(const EpisodeModel &episode)
{
    if (!m_container)
        return;
    const QDateTime now = m_container->read<library::OpenFlowTiming>().now();
    if (isExpired(episode.expireAt, now)) {
        toast(QString::fromUtf8(kExpiredToast));
        return;
    }
    const ShelfBookOpener open = opener();
    // The lambda captures nothing and takes parameters instead: they are copied into the
    // coroutine's frame, whereas captures would vanish with the lambda when this method returns.
    auto task = [](ShelfBookOpener open, std::shared_ptr<EpisodeModel> episode) -> QCoro::Task<void> {
        QCoro::Task<bool> downloading = open.downloadEpisode(std::move(episode));
        co_await std::move(downloading);
    };
    runDetached(task(open, std::make_shared<EpisodeModel>(episode)), u"downloadEpisode"_s);
}

bool ResponsiveBookState::isExpired(const std::optional<QString> &expireAt, const QDateTime &now)
{
    if (!expireAt)
        return true;
    QString text = expireAt->trimmed();
    // "2030-01-02 03:04:05" has a space at index 10, which is turned into the "T" of the ISO form.
    // A bare date has exactly 10 characters and is left as it is; it reads as the start of that
    // day.
    if (text.size() > 10 && text.at(10) == u' ')
        text[10] = u'T';
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A moment equal to `now` has not expired yet.
    return !at.isValid() || at < now;
}

void ResponsiveBookState::moveToBookDetail() { runDetached(openBookDetail(), u"moveToBookDetail"_s); }

QCoro::Task<void> ResponsiveBookState::openBookDetail()
{
    PagoraLog::debug(u"moveToBookDetail"_s);
    // Copied, because the item may change while the page opens. An id "a/b" ends the address with
    // "/v3/bookDetail/a%2Fb".
    const std::optional<QString> id = book().bookId;
    if (!m_container || !id || id->isEmpty())
        co_return;
    // The id is one path segment, whatever it holds.
    const QString url = configuredHost(*m_container, hostkeys::webHost) + QLatin1String(kDetailPath)
        + QString::fromLatin1(QUrl::toPercentEncoding(*id));
    PagoraLog::debug(u"responsive book goLink "_s + url);
    auto *webview = m_container->find<MainWebviewController>();
    if (!webview) {
        PagoraLog::info(u"moveToBookDetail skipped: no main web view"_s);
        co_return;
    }
    QCoro::Task<void> opening = webview->openPage(url);
    co_await std::move(opening);
}

} // namespace tindral::ui
