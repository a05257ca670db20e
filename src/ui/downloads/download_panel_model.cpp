/*
 * Mirrors the download queue as list rows. A change of the queue runs sync, which describes its
 * items afresh, drops the rows whose key has gone, overwrites the survivors in place, appends the
 * newcomers and then emits synced. Views read the rows through data and the role names, C++
 * through rows and rowOf. The key ties a row to its item across syncs; pointers into the rows may
 * dangle after the next one.
 */
#include "ui/downloads/download_panel_model.h"

#include "service/models/book/book_model.h"
#include "service/models/episode/episode_model.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tindral::ui {
namespace {

// Items without the id they are known by still get a key of their own.
QString addressKey(const DownloadBookModel *item)
{
    // The hex address keeps the key stable while the same object stays in the queue. A copy of the
    // item has another address, so it counts as a new row.
    return u"@"_s + QString::number(reinterpret_cast<quintptr>(item), 16);
}

// The first flag that is set wins: a book marked both audiobook and chatbook gets the audiobook
// label. A badge with no flag set leaves the label and colour empty, as a missing badge does.
void describeBook(DownloadPanelModel::Row &row, const BookModel &book)
{
    row.author = book.author.value_or(QString());
    row.adult = book.isAdult.value_or(false);
    if (const std::optional<BookBadgeModel> &badge = book.badge) {
        if (badge->isAudiobook.value_or(false)) {
            row.badgeLabel = QString::fromUtf8(DownloadPanelModel::kAudiobookLabel);
            row.badgeColor = u"audio"_s;
        } else if (badge->isChatbook.value_or(false)) {
            row.badgeLabel = QString::fromUtf8(DownloadPanelModel::kChatbookLabel);
            row.badgeColor = u"chatbook"_s;
        } else if (badge->isDocent.value_or(false)) {
            row.badgeLabel = QString::fromUtf8(DownloadPanelModel::kDocentLabel);
            row.badgeColor = u"text04"_s;
        }
    }
}

QString kindName(DownloadPanelModel::Kind kind)
{
    switch (kind) {
    case DownloadPanelModel::Kind::book: return u"book"_s;
    case DownloadPanelModel::Kind::episode: return u"episode"_s;
    case DownloadPanelModel::Kind::other: break;
    }
    return u"other"_s;
}

} // namespace

std::optional<double> shownProgress(std::optional<double> fraction)
{
    // NaN has to go before the clamp, which would hand it back, and since NaN is unequal to itself
    // the row would then look changed on each sync. Other values are cut to the range: 1.3 gives
    // 1.0 and -0.2 gives 0.0.
    if (!fraction || std::isnan(*fraction))
        return std::nullopt;
    return std::clamp(*fraction, 0.0, 1.0);
}

// Decides whether sync tells the views about a row. A new field that a view draws must be compared
// here too, or its changes go unannounced.
bool DownloadPanelModel::Row::operator==(const Row &other) const
{
    // The item object is left out: a cancelled item comes back as a copy and draws the same.
    return key == other.key && kind == other.kind && itemId == other.itemId && hasContent == other.hasContent
        && title == other.title && episodeLabel == other.episodeLabel && author == other.author
        && thumbnail == other.thumbnail && badgeLabel == other.badgeLabel && badgeColor == other.badgeColor
        && adult == other.adult && state == other.state && progress == other.progress && size == other.size;
}

DownloadPanelModel::DownloadPanelModel(library::BookDownloadStateNotifier &queue, QObject *parent)
    : QAbstractListModel(parent)
    , m_queue(queue)
{
    connect(&m_queue, &library::BookDownloadStateNotifier::changed, this, &DownloadPanelModel::sync);
    // Fills the rows from a queue that may already hold items. The synced signal of this first run
    // fires before an owner can connect, so the owner must read the rows itself after
    // construction.
    sync();
}

// The item must not be null; sync filters those out. Fields that the item's type does not supply
// keep the defaults of Row.
DownloadPanelModel::Row DownloadPanelModel::describe(const library::DownloadItem &item)
{
    Row row;
    row.item = item;
    row.state = item->state.value_or(BookDownloadState::waiting);
    row.progress = shownProgress(item->loadPercentage);
    row.size = std::max<qint64>(item->fileSize.value_or(0), 0);

    if (const auto *book = dynamic_cast<const BookModel *>(item.get())) {
        row.kind = Kind::book;
        row.itemId = book->bookId.value_or(QString());
        row.key = u"book:"_s + (book->bookId ? *book->bookId : addressKey(book));
        row.hasContent = true;
        row.title = book->contentName.value_or(QString());
        row.thumbnail = book->contentThumbUrl.value_or(QString());
        describeBook(row, *book);
    } else if (const auto *episode = dynamic_cast<const EpisodeModel *>(item.get())) {
        row.kind = Kind::episode;
        row.itemId = episode->episodeUuid.value_or(QString());
        // The prefix keeps a book and an episode with the same id apart, as in "book:42" and
        // "episode:42". Only a missing id falls back to the address; an empty one is used as it
        // is.
        row.key = u"episode:"_s + (episode->episodeUuid ? *episode->episodeUuid : addressKey(episode));
        row.episodeLabel = episode->episodeLabel.value_or(QString());
        row.hasContent = episode->book.has_value();
        if (episode->book) {
            row.title = episode->book->contentName.value_or(QString()) + u' ' + row.episodeLabel;
            // The picture is the episode's own, while the author, the adult mark and the badge
            // come from its series book.
            row.thumbnail = episode->imageUrl.value_or(QString());
            describeBook(row, *episode->book);
        }
    } else {
        row.itemId = item->episodeUuid.value_or(item->bookId.value_or(QString()));
        row.key = u"other:"_s + addressKey(item.get());
    }
    return row;
}

void DownloadPanelModel::sync()
{
    // Each item is described once per change: a progress step touches every row.
    QHash<QString, Row> current;
    for (const library::DownloadItem &item : m_queue.state()) {
        if (!item)
            continue;
        Row row = describe(item);
        // Episodes are equal only to themselves, so two copies of one episode can both be held.
        if (current.contains(row.key))
            row.key += addressKey(item.get());
        // The first copy keeps the plain key and a later one carries its address as well, as in
        // "episode:ab@7f10". When the first leaves the queue, the second takes over the plain key
        // at the next sync and its suffixed row is removed.
        const QString key = row.key;
        current.insert(key, std::move(row));
    }

    // Goes from the back, so that a removal does not shift the indexes still to be visited: with
    // rows 1 and 2 gone, 2 is erased before 1.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (current.contains(m_rows[std::size_t(i)].key))
            continue;
        beginRemoveRows({}, i, i);
        m_rows.erase(m_rows.begin() + i);
        endRemoveRows();
    }

    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // The removals above guarantee that the key is found. Taking the entry out also leaves
        // only the newcomers in the map for the insert below.
        Row next = current.take(m_rows[i].key);
        const bool changed = !(next == m_rows[i]);
        // Replaced even when it compares equal, because the item object may be a different copy,
        // and a tap acts on the object held here.
        m_rows[i] = std::move(next);
        if (changed)
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }

    // What is left arrived with this change. Several at once (a panel made over a filled queue)
    // go by the time the queue last stamped them, which an item gets only after the change that
    // brought it in; then by key, so that the order does not change between runs.
    if (!current.isEmpty()) {
        std::vector<Row> arrived;
        arrived.reserve(std::size_t(current.size()));
        for (auto it = current.begin(); it != current.end(); ++it)
            arrived.push_back(std::move(it.value()));
        std::sort(arrived.begin(), arrived.end(), [](const Row &a, const Row &b) {
            const std::optional<QDateTime> &at = a.item->downloadedAt;
            const std::optional<QDateTime> &bt = b.item->downloadedAt;
            // Stamped items come before unstamped ones: 10:05, none and 10:01 become 10:01, 10:05,
            // none. The keys are unique, so the final comparison leaves no ties.
            if (at.has_value() != bt.has_value())
                return at.has_value();
            if (at && *at != *bt)
                return *at < *bt;
            return a.key < b.key;
        });
        const int first = int(m_rows.size());
        // The last index is inclusive: two arrivals after three rows are announced as 3 to 4.
        // Appending leaves the indexes of the existing rows alone.
        beginInsertRows({}, first, first + int(arrived.size()) - 1);
        std::move(arrived.begin(), arrived.end(), std::back_inserter(m_rows));
        endInsertRows();
    }
    // Emitted even when no row changed; a listener that cares has to compare for itself.
    Q_EMIT synced();
}

const DownloadPanelModel::Row *DownloadPanelModel::rowOf(const QString &key) const
{
    // An unknown key gives null, which happens when a view still holds the key of a row that has
    // just gone.
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row &row) { return row.key == key; });
    return found == m_rows.end() ? nullptr : &*found;
}

int DownloadPanelModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant DownloadPanelModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[std::size_t(index.row())];
    switch (role) {
    case KindRole: return kindName(row.kind);
    case KeyRole: return row.key;
    case ItemIdRole: return row.itemId;
    case HasContentRole: return row.hasContent;
    case TitleRole: return row.title;
    case EpisodeLabelRole: return row.episodeLabel;
    case AuthorRole: return row.author;
    case ThumbnailRole: return row.thumbnail;
    case BadgeLabelRole: return row.badgeLabel;
    case BadgeColorRole: return row.badgeColor;
    case AdultRole: return row.adult;
    case StateRole: return enumName(row.state);
    case StateLabelRole: return label(row.state);
    // A missing fraction reads as 0, so 0 alone does not tell a download that has just begun from
    // one of unknown length; the indeterminate role does.
    case ProgressRole: return row.progress.value_or(0.0);
    case IndeterminateRole: return row.isIndeterminate();
    case SizeRole: return row.size;
    default: return {};
    }
}

QHash<int, QByteArray> DownloadPanelModel::roleNames() const
{
    // Delegates bind to these names, so a rename must be made in the QML as well. The state goes
    // by "itemState" because a QML Item already has a property called state.
    return {
        {KindRole, "kind"},
        {KeyRole, "key"},
        {ItemIdRole, "itemId"},
        {HasContentRole, "hasContent"},
        {TitleRole, "title"},
        {EpisodeLabelRole, "episodeLabel"},
        {AuthorRole, "author"},
        {ThumbnailRole, "thumbnail"},
        {BadgeLabelRole, "badgeLabel"},
        {BadgeColorRole, "badgeColor"},
        {AdultRole, "adult"},
        {StateRole, "itemState"},
        {StateLabelRole, "stateLabel"},
        {ProgressRole, "progress"},
        {IndeterminateRole, "indeterminate"},
        {SizeRole, "size"},
    };
}

} // namespace tindral::ui
