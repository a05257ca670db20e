#pragma once

// The rows of the episode picker: one book's stored episodes, live from the database, with every
// text of a row decided here so that the view only lays them out.

#include "service/models/episode/episode_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

namespace tindral::storage {
class EpisodesWatch;
}

namespace tindral::ui {

// What one row shows.
struct EpisodeRow
{
    QString title; // the series book's name, cut by the view to leave room for the suffix
    QString suffix; // " 3 권" or " 3 화", always shown whole
    bool free = false; // the "무료" chip
    QString percentText; // "17%", or empty when the read percent is unknown
    QString daysText; // " 24일 남음", or empty when no days are left to show
    QString dayColor; // the colour token of the day text: "error" or "text03"
    bool separator = false; // between the percentage and the day text
    QUrl thumbnail; // the cached cover file; empty when missing or when the episode cannot name one

    bool operator==(const EpisodeRow &) const = default;
};

class EpisodeListSource final : public QAbstractListModel
{
    Q_OBJECT
    // False until the database has answered, and while the book has no stored episode: the view
    // shows its spinner then.
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    Q_PROPERTY(int count READ count NOTIFY resultChanged)

public:
    enum Role {
        titleRole = Qt::UserRole + 1,
        suffixRole,
        freeRole,
        percentTextRole,
        daysTextRole,
        dayColorRole,
        separatorRole,
        thumbnailRole,
    };

    static constexpr int kUrgentDays = 7; // this many days left or fewer show in the error colour

    // Owns the watch. Covers are looked up in coverFolder (the cover-image folder when empty).
    explicit EpisodeListSource(std::unique_ptr<storage::EpisodesWatch> watch, QString coverFolder = {},
                               QObject *parent = nullptr);
    ~EpisodeListSource() override;

    [[nodiscard]] bool hasResult() const;
    [[nodiscard]] int count() const { return int(m_episodes.size()); }
    [[nodiscard]] const QList<EpisodeModel> &episodes() const { return m_episodes; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // A row click: hands the row's episode to the caller; the dialog stays open.
    Q_INVOKABLE void tap(int row);

    // The row of one episode, its cover looked up in coverFolder. A uuid that is not a plain file
    // name names no file, and nothing is read for it.
    [[nodiscard]] static EpisodeRow rowFor(const EpisodeModel &episode, const QString &coverFolder);

Q_SIGNALS:
    void itemTapped(const tindral::EpisodeModel &episode);
    void resultChanged();

private:
    void reload();

    std::unique_ptr<storage::EpisodesWatch> m_watch;
    QString m_coverFolder;
    QList<EpisodeModel> m_episodes;
    QList<EpisodeRow> m_rows;
};

} // namespace tindral::ui
