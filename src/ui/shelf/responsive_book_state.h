#pragma once

// The state of one shelf cell: hover and the guard against a second open, whether the book can
// be opened, the cover and badge column, the texts of the block below the cover, and the cell's
// actions (open, pick an episode, the detail page, the refusal toasts). Each cell carries its own
// open flow. A delegate the grid reuses for another book starts that book afresh.

#include "service/container/container.h"
#include "service/models/book/book_model.h"
#include "service/models/episode/episode_model.h"
#include "ui/shelf/book_badges.h"
#include "ui/shelf/shelf_book_item.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QQmlParserStatus>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace tindral::library {
class OpenBookFlow;
}

namespace tindral::ui {

// What a cell's clicks start. By default the cell's own open-book flow; tests record instead.
struct ShelfBookOpener
{
    std::function<QCoro::Task<bool>(std::shared_ptr<BookModel>)> openBook;
    std::function<QCoro::Task<bool>(std::shared_ptr<EpisodeModel>)> downloadEpisode;
};

class ResponsiveBookState
    : public QObject
    , public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(tindral::ui::ShelfBookItem item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool isHover READ isHover NOTIFY hoverChanged)
    Q_PROPERTY(bool isTapReady READ isTapReady NOTIFY tapReadyChanged)
    Q_PROPERTY(bool openable READ openable NOTIFY itemChanged)
    Q_PROPERTY(bool unsupported READ unsupported NOTIFY itemChanged)
    Q_PROPERTY(bool online READ online NOTIFY networkChanged)
    Q_PROPERTY(bool locked READ locked NOTIFY lockChanged)
    Q_PROPERTY(QVariantList badges READ badges NOTIFY itemChanged)
    Q_PROPERTY(QPointF badgeOffset READ badgeOffset NOTIFY itemChanged)
    Q_PROPERTY(int coverKind READ coverKind NOTIFY coverChanged) // a CoverKind: 0 network, 1 adult, 2 stored
    Q_PROPERTY(QUrl coverUrl READ coverUrl NOTIFY coverChanged)
    Q_PROPERTY(double coverMaxHeight READ coverMaxHeight NOTIFY coverMaxHeightChanged)
    // The text block below the cover.
    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    Q_PROPERTY(QString author READ author NOTIFY itemChanged)
    Q_PROPERTY(QString contentChipText READ contentChipText NOTIFY itemChanged)
    Q_PROPERTY(QString contentChipColor READ contentChipColor NOTIFY itemChanged)
    Q_PROPERTY(QString audioChipText READ audioChipText NOTIFY itemChanged)
    Q_PROPERTY(QString narrator READ narrator NOTIFY itemChanged)
    Q_PROPERTY(QString episodeCountText READ episodeCountText NOTIFY itemChanged)
    Q_PROPERTY(bool stored READ stored NOTIFY itemChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY percentChanged)
    Q_PROPERTY(bool separator READ separator NOTIFY percentChanged)
    Q_PROPERTY(QString daysText READ daysText NOTIFY itemChanged)
    Q_PROPERTY(QString daysColor READ daysColor NOTIFY itemChanged)

public:
    static constexpr auto kUnsupportedToast = "PC 뷰어에서 지원하지 않는 도서입니다.";
    static constexpr auto kNotInServiceToast = "서비스 하지않는 도서입니다.";
    static constexpr auto kExpiredToast = "만료된 도서입니다.";
    static constexpr auto kDetailPath = "/v3/bookDetail/";
    static constexpr QRgb kEpisodeBarrierColor = 0xCC000000; // black at 80 %
    static constexpr qint64 kCloseDateUrgentDays = 7; // a close date this near shows the days in the error colour

    // QML cells find the container through their engine once created.
    explicit ResponsiveBookState(QObject *parent = nullptr);
    ResponsiveBookState(Container &container, QObject *parent = nullptr);
    ~ResponsiveBookState() override;

    void classBegin() override { }
    void componentComplete() override;

    // Replaces the cell's own open flow.
    void setOpener(ShelfBookOpener opener) { m_opener = std::move(opener); }

    [[nodiscard]] const ShelfBookItem &item() const { return m_item; }
    // Another book resets the per-book state: hover, the open guard, the open flow.
    void setItem(const ShelfBookItem &item);

    [[nodiscard]] bool isHover() const { return m_hover; }
    [[nodiscard]] bool isTapReady() const { return m_tapReady; }
    [[nodiscard]] bool readable() const;
    [[nodiscard]] bool unsupported() const;
    [[nodiscard]] bool openable() const { return readable() && !unsupported(); }
    [[nodiscard]] bool online() const;
    [[nodiscard]] bool locked() const;
    [[nodiscard]] QVariantList badges() const;
    [[nodiscard]] QPointF badgeOffset() const;
    [[nodiscard]] const CoverSource &cover() const { return m_cover; }
    [[nodiscard]] int coverKind() const { return int(m_cover.kind); }
    [[nodiscard]] QUrl coverUrl() const { return m_cover.url; }
    [[nodiscard]] double coverMaxHeight() const { return m_coverMaxHeight; }

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString author() const;
    [[nodiscard]] QString contentChipText() const;
    [[nodiscard]] QString contentChipColor() const;
    [[nodiscard]] QString audioChipText() const;
    [[nodiscard]] QString narrator() const;
    [[nodiscard]] QString episodeCountText() const;
    [[nodiscard]] bool stored() const { return m_item.isStored; }
    [[nodiscard]] QString percentText() const;
    [[nodiscard]] bool separator() const;
    [[nodiscard]] QString daysText() const;
    [[nodiscard]] QString daysColor() const;

    // The pointer over the cover: hover only for a book that can be opened.
    Q_INVOKABLE void setHover(bool hover);
    // The laid-out width of the cover; sets the height cap.
    Q_INVOKABLE void measure(double width);

    Q_INVOKABLE void onTapUnSupport();
    Q_INVOKABLE void onTapHoverView();
    Q_INVOKABLE void moveToBookDetail();
    void onEpisodeTapItem(const EpisodeModel &episode);

    // The awaitable forms of the actions above.
    QCoro::Task<void> tapHoverView();
    QCoro::Task<void> openBookDetail();

    // Expired: no expiry date, one that does not parse, or one before now.
    [[nodiscard]] static bool isExpired(const std::optional<QString> &expireAt, const QDateTime &now);
    // The audio label of the badge's values, empty when the book has neither.
    [[nodiscard]] static QString audioLabel(const std::optional<qint64> &category, const std::optional<qint64> &leader);

Q_SIGNALS:
    void itemChanged();
    void hoverChanged();
    void tapReadyChanged();
    void networkChanged();
    void lockChanged();
    void coverChanged();
    void coverMaxHeightChanged();
    void percentChanged();

private:
    void attach(Container &container);
    [[nodiscard]] const BookModel &book() const;
    [[nodiscard]] ShelfBookOpener opener();
    // Decides the cover again (offline that looks for the stored file) and tells the view.
    void refreshCover();
    [[nodiscard]] CoverSource decideCover() const;
    void setTapReady(bool ready);
    void toast(const QString &message);
    QCoro::Task<void> showEpisodes(QString bookId);

    Container *m_container = nullptr;
    ShelfBookItem m_item;
    bool m_hover = false;
    bool m_tapReady = true;
    double m_coverMaxHeight = kCoverCapWide;
    // Kept between reads: the view reads it again at every layout pass.
    CoverSource m_cover;
    quint64 m_generation = 0; // bumped per book: an open of the previous book leaves this one alone
    ShelfBookOpener m_opener;
    std::shared_ptr<library::OpenBookFlow> m_flow; // made at the first open, dropped with its book
};

} // namespace tindral::ui
