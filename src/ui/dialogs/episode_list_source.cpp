/*
 * Feeds a list view with rows worked out in advance from a database watch. The constructor once,
 * and then each episodesChanged signal, runs reload, which copies the watch's episodes, builds one
 * row per episode with rowFor and resets the model; data then only picks a field of a finished
 * row. m_episodes and m_rows are filled together in the same order, so one row number fits both,
 * which tap relies on.
 */
#include "ui/dialogs/episode_list_source.h"

#include "library/files/book_storage.h"
#include "library/files/storage_item.h"
#include "storage/state/database_state_notifier.h"

#include <QDir>
#include <QFileInfo>

namespace tindral::ui {

namespace {

constexpr auto kVolumeTypeCode = "01"; // episodes of this type count volumes ("권"), others instalments ("화")

} // namespace

EpisodeListSource::EpisodeListSource(std::unique_ptr<storage::EpisodesWatch> watch, QString coverFolder,
                                     QObject *parent)
    : QAbstractListModel(parent)
    , m_watch(std::move(watch))
    , m_coverFolder(coverFolder.isEmpty() ? library::BookStorage::getCoverImagePath() : std::move(coverFolder))
{
    if (m_watch)
        connect(m_watch.get(), &storage::EpisodesWatch::episodesChanged, this, &EpisodeListSource::reload);
    // Takes whatever the watch already holds, since the connection above reports only later
    // changes; with no watch the list stays empty.
    reload();
}

EpisodeListSource::~EpisodeListSource() = default;

bool EpisodeListSource::hasResult() const { return m_watch && m_watch->hasResult() && !m_episodes.isEmpty(); }

// A flat list: a valid parent is itself a row, and rows have no children.
int EpisodeListSource::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant EpisodeListSource::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const EpisodeRow &row = m_rows.at(index.row());
    switch (role) {
    case titleRole: return row.title;
    case suffixRole: return row.suffix;
    case freeRole: return row.free;
    case percentTextRole: return row.percentText;
    case daysTextRole: return row.daysText;
    case dayColorRole: return row.dayColor;
    case separatorRole: return row.separator;
    case thumbnailRole: return row.thumbnail;
    default: return {};
    }
}

QHash<int, QByteArray> EpisodeListSource::roleNames() const
{
    // A QML delegate reads the roles by these names, so renaming one breaks the view although the
    // C++ still compiles.
    return {
        {titleRole, "title"},         {suffixRole, "suffix"},
        {freeRole, "free"},           {percentTextRole, "percentText"},
        {daysTextRole, "daysText"},   {dayColorRole, "dayColor"},
        {separatorRole, "separator"}, {thumbnailRole, "thumbnail"},
    };
}

void EpisodeListSource::tap(int row)
{
    if (row < 0 || row >= m_episodes.size())
        return;
    // A copy: the listener may change the database, and so this list, while it runs.
    const EpisodeModel episode = m_episodes.at(row);
    Q_EMIT itemTapped(episode);
}

EpisodeRow EpisodeListSource::rowFor(const EpisodeModel &episode, const QString &coverFolder)
{
    EpisodeRow row;
    row.title = episode.book ? episode.book->contentName.value_or(QString()) : QString();
    const bool volume = episode.episodeTypeCode == QLatin1String(kVolumeTypeCode);
    // With sortNumber 3 this gives " 3 권" for type "01" and " 3 화" for others; an episode without
    // a number counts as 1.
    row.suffix = QStringLiteral(" %1 %2").arg(episode.sortNumber.value_or(1)).arg(volume ? u"권" : u"화");
    row.free = episode.freeYn == QLatin1String("Y");
    if (episode.readPercent)
        row.percentText = QString::number(*episode.readPercent) + QLatin1Char('%');
    const qint64 days = episode.expireDDay.value_or(0);
    if (days != 0)
        row.daysText = QStringLiteral(" %1일 남음").arg(days);
    // Seven days give "error" and eight give "text03". Zero, which also stands for an unknown
    // expiry, gives "error" too, but its day text is empty, so no text takes the colour.
    row.dayColor = days <= kUrgentDays ? QStringLiteral("error") : QStringLiteral("text03");
    // A read percent of 0 still counts as known: "0%" shows, and the separator stands between it
    // and a day text.
    row.separator = episode.readPercent.has_value() && days != 0;

    // The name the cover download wrote, looked up in coverFolder. A missing file shows the
    // empty box, as an unreadable one does.
    const std::optional<QString> cover = library::BookStorage::coverImageFile(episode.episodeUuid, episode.imageUrl);
    if (cover && !coverFolder.isEmpty()) {
        // Only the last part of the cover's path is kept, so the file can be found in a folder
        // other than the default one.
        const QString path = QDir(coverFolder).filePath(QFileInfo(*cover).fileName());
        if (QFileInfo::exists(path))
            row.thumbnail = QUrl::fromLocalFile(path);
    }
    return row;
}

void EpisodeListSource::reload()
{
    beginResetModel();
    // Both values are taken before the lists change and compared after the reset, so resultChanged
    // stays silent when only the content of rows differs.
    const bool had = hasResult();
    const int before = count();
    m_episodes = m_watch && m_watch->episodes() ? *m_watch->episodes() : QList<EpisodeModel>();
    m_rows.clear();
    for (const EpisodeModel &episode : std::as_const(m_episodes))
        m_rows.append(rowFor(episode, m_coverFolder));
    endResetModel();
    // Sent after endResetModel, so a listener can read the new rows from its slot.
    if (had != hasResult() || before != count())
        Q_EMIT resultChanged();
}

} // namespace tindral::ui
