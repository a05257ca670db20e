/*
 * Keeps one book's episode list current by running the holder's query again whenever the episode
 * table is reported changed, until the database closes or the holder is destroyed.
 */
#include "storage/state/database_state_notifier.h"

#include "storage/state/query_error.h"

namespace tindral::storage {

EpisodesWatch::EpisodesWatch(DatabaseStateNotifier &holder, QString bookId)
    : m_holder(&holder)
    , m_bookId(std::move(bookId))
{
    connect(&holder, &DatabaseStateNotifier::tableChanged, this, [this](const QString &table) {
        if (table == AppDatabase::episode().name)
            refresh();
    });
    connect(&holder, &DatabaseStateNotifier::closed, this, &EpisodesWatch::end);
    connect(&holder, &QObject::destroyed, this, &EpisodesWatch::end);
    // This first answer comes before a caller can connect to the signals, so read isActive() and
    // episodes() after construction.
    if (holder.database().state() == AppDatabase::State::closed)
        end();
    else
        refresh();
}

void EpisodesWatch::refresh()
{
    if (!m_holder)
        return;
    try {
        m_episodes = m_holder->queryEpisodes(m_bookId);
        m_hasResult = true;
    } catch (const std::exception &e) {
        logQueryError(e, "watchEpisodes");
        return;
    }
    Q_EMIT episodesChanged();
}

void EpisodesWatch::end()
{
    if (!m_holder)
        return;
    disconnect(m_holder, nullptr, this, nullptr);
    // Cleared before the signal, so listeners already see isActive() as false.
    m_holder = nullptr;
    Q_EMIT finished();
}

} // namespace tindral::storage
