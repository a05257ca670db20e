#pragma once

// The rows of the download panel: one per item of the download queue, in the order the items
// entered it. A row is keyed by its item (book id, episode uuid), so a progress step changes
// that row in place; the list is never rebuilt, and a delegate keeps its place while the queue
// churns.

#include "library/download/book_download_state_notifier.h"
#include "service/models/book/book_download_state.h"

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace tindral::ui {

// A fraction as the panel draws and compares it: within 0…1, and none for a NaN or a missing
// value (the length of the package is not known).
[[nodiscard]] std::optional<double> shownProgress(std::optional<double> fraction);

class DownloadPanelModel final : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The download panel's state makes its rows")

public:
    // Which row view draws the item; the kind role names it ("book", "episode", "other").
    enum class Kind { book, episode, other };

    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        ItemIdRole,
        HasContentRole, // false: an episode without its series book draws no content
        TitleRole,
        EpisodeLabelRole,
        AuthorRole,
        ThumbnailRole,
        BadgeLabelRole,
        BadgeColorRole, // the colour token's field name
        AdultRole,
        StateRole, // the BookDownloadState's name: "waiting", "downloading", …
        StateLabelRole,
        ProgressRole, // 0…1; 0 while indeterminate
        IndeterminateRole,
        SizeRole, // bytes; 0 when absent or negative
    };
    Q_ENUM(Role)

    struct Row
    {
        QString key; // unique in the model: the kind and the item id
        library::DownloadItem item;
        Kind kind = Kind::other;
        QString itemId; // what cancelDownload takes: the episode uuid, else the book id
        bool hasContent = false;
        QString title;
        QString episodeLabel;
        QString author;
        QString thumbnail;
        QString badgeLabel;
        QString badgeColor;
        bool adult = false;
        BookDownloadState state = BookDownloadState::waiting;
        std::optional<double> progress; // shownProgress of the item's fraction
        qint64 size = 0;

        // Downloading, and the package's length is not known.
        [[nodiscard]] bool isIndeterminate() const { return state == BookDownloadState::downloading && !progress; }
        bool operator==(const Row &other) const;
    };

    static constexpr auto kAudiobookLabel = "오디오북";
    static constexpr auto kChatbookLabel = "챗북";
    static constexpr auto kDocentLabel = "도슨트북";

    explicit DownloadPanelModel(library::BookDownloadStateNotifier &queue, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const std::vector<Row> &rows() const { return m_rows; }
    [[nodiscard]] const Row *rowOf(const QString &key) const;
    // A row's values from the item as it stands now.
    [[nodiscard]] static Row describe(const library::DownloadItem &item);

Q_SIGNALS:
    // After the rows have followed a change of the queue.
    void synced();

private:
    void sync();

    library::BookDownloadStateNotifier &m_queue;
    std::vector<Row> m_rows;
};

} // namespace tindral::ui
