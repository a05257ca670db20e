#pragma once

// The shelf page above the downloaded-books grid: the header's texts and pictures from the
// library info (online) or the stored nickname (offline), the refresh of the offline notice, the
// pages the header opens in the main web view, its two menus and the share link.
//
// Every page address is on the production web host, whatever API environment is selected.

#include "service/container/container.h"
#include "ui/dialogs/list_dialogs.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tindral::ui {

// `scrollControllerProvider`: how far down the shelf page was scrolled, from its top; it
// outlives the page.
class ShelfScrollState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("one per container, through MyShelfState.scroll")
    Q_PROPERTY(double contentY READ contentY WRITE setContentY NOTIFY contentYChanged)
public:
    using QObject::QObject;
    [[nodiscard]] double contentY() const { return m_contentY; }
    void setContentY(double contentY)
    {
        if (qFuzzyCompare(contentY + 1.0, m_contentY + 1.0))
            return;
        m_contentY = contentY;
        Q_EMIT contentYChanged();
    }

Q_SIGNALS:
    void contentYChanged();

private:
    double m_contentY = 0;
};

class MyShelfState
    : public QObject
    , public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(tindral::ui::ShelfScrollState *scroll READ scroll NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    // Connected without library info yet: the page stays blank.
    Q_PROPERTY(bool pageVisible READ pageVisible NOTIFY changed)
    Q_PROPERTY(bool hasLibraryInfo READ hasLibraryInfo NOTIFY changed)
    Q_PROPERTY(bool paid READ paid NOTIFY changed)
    Q_PROPERTY(int headerHeight READ headerHeight NOTIFY changed)
    Q_PROPERTY(QString nickname READ nickname NOTIFY changed)
    Q_PROPERTY(QUrl avatarUrl READ avatarUrl NOTIFY changed) // empty: the person icon
    Q_PROPERTY(QUrl backgroundUrl READ backgroundUrl NOTIFY changed) // empty: the default picture
    Q_PROPERTY(bool preReader READ preReader NOTIFY changed)
    Q_PROPERTY(QString followingText READ followingText NOTIFY changed)
    Q_PROPERTY(QString followerText READ followerText NOTIFY changed)
    Q_PROPERTY(bool hasGoal READ hasGoal NOTIFY changed)
    Q_PROPERTY(QString goalCountText READ goalCountText NOTIFY changed)
    Q_PROPERTY(QString pagoraCountText READ pagoraCountText NOTIFY changed)
    Q_PROPERTY(QString dayPassedText READ dayPassedText NOTIFY changed)
    Q_PROPERTY(QString goalChipText READ goalChipText NOTIFY changed)
    Q_PROPERTY(QString goalChipColor READ goalChipColor NOTIFY changed) // a colour token's name
    Q_PROPERTY(bool hasFavorite READ hasFavorite NOTIFY changed)
    Q_PROPERTY(QString favoriteName READ favoriteName NOTIFY changed)
    Q_PROPERTY(QUrl favoriteThumbUrl READ favoriteThumbUrl NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    static constexpr int kPaidHeaderHeight = 286;
    static constexpr int kHeaderHeight = 330;
    static constexpr auto kNameSuffix = "의 서재";
    static constexpr auto kNoCount = "+";
    static constexpr auto kCopiedToast = "URL 이 복사되었습니다";
    static constexpr auto kMaintenanceTitle = "서비스 점검 중입니다.";
    static constexpr auto kMaintenanceMessage = "보다 안전한 서비스 제공을 위한\n시스템 점검으로\n서비스 이용이 일시 "
                                                "중단됩니다.\n오프라인 모드로 이용이 가능합니다.";
    static constexpr auto kFollowPath = "/v3/myshelf/follow?library_seq=";
    static constexpr auto kGoalBoardPath = "/v3/happy/board";
    static constexpr auto kGoalPlanPath = "/v3/myshelf/plan";
    static constexpr auto kFavoritePath = "/v3/favorite/";

    // A menu row: what it shows and the page it opens (empty for the tutorial and the share link).
    struct MenuRow
    {
        ListModalItem item;
        QString path;
    };
    enum class MenuAction { page, tutorial, share };

    explicit MyShelfState(QObject *parent = nullptr);
    MyShelfState(Container &container, QObject *parent = nullptr);
    ~MyShelfState() override;

    void classBegin() override { }
    void componentComplete() override;

    [[nodiscard]] ShelfScrollState *scroll() const { return m_scroll; }
    [[nodiscard]] bool online() const;
    [[nodiscard]] bool pageVisible() const { return !online() || hasLibraryInfo(); }
    [[nodiscard]] bool hasLibraryInfo() const;
    [[nodiscard]] bool paid() const;
    [[nodiscard]] int headerHeight() const { return paid() ? kPaidHeaderHeight : kHeaderHeight; }
    [[nodiscard]] QString nickname() const;
    [[nodiscard]] QUrl avatarUrl() const;
    [[nodiscard]] QUrl backgroundUrl() const;
    [[nodiscard]] bool preReader() const;
    [[nodiscard]] QString followingText() const;
    [[nodiscard]] QString followerText() const;
    [[nodiscard]] bool hasGoal() const;
    [[nodiscard]] QString goalCountText() const;
    [[nodiscard]] QString pagoraCountText() const;
    [[nodiscard]] QString dayPassedText() const;
    [[nodiscard]] QString goalChipText() const;
    [[nodiscard]] QString goalChipColor() const;
    [[nodiscard]] bool hasFavorite() const;
    [[nodiscard]] QString favoriteName() const;
    [[nodiscard]] QUrl favoriteThumbUrl() const;
    [[nodiscard]] bool refreshing() const { return m_refreshing; }

    // The page address on the production web host.
    [[nodiscard]] static QString webAddress(const QString &path);
    [[nodiscard]] static QList<MenuRow> writeRows();
    [[nodiscard]] static QList<MenuRow> menuRows();
    [[nodiscard]] static MenuAction menuAction(int row);

    Q_INVOKABLE void onTapRefresh();
    Q_INVOKABLE void onTapFollowing() { openFollow(QStringLiteral("following")); }
    Q_INVOKABLE void onTapFollower() { openFollow(QStringLiteral("follower")); }
    Q_INVOKABLE void onTapGoal();
    Q_INVOKABLE void onTapFavorite();
    Q_INVOKABLE void onTapWriteBtn();
    Q_INVOKABLE void onTapMenuBtn();

    // The awaitable forms.
    QCoro::Task<void> refresh();
    QCoro::Task<void> showWriteMenu();
    QCoro::Task<void> showMenu();
    // The row picked in a list dialog of `rows`; none when dismissed or when this state went meanwhile.
    QCoro::Task<std::optional<int>> pickRow(design::DialogPresenter &presenter, QList<MenuRow> rows);
    QCoro::Task<void> shareShelf();

Q_SIGNALS:
    void changed();
    void refreshingChanged();

private:
    void attach(Container &container);
    void openPage(const QString &path);
    void openFollow(const QString &to);
    [[nodiscard]] QString storedLibrarySeq() const;

    Container *m_container = nullptr;
    ShelfScrollState *m_scroll = nullptr;
    bool m_refreshing = false;
};

} // namespace tindral::ui

namespace tindral {
template<>
struct Provider<ui::ShelfScrollState> : DefaultProvider<ui::ShelfScrollState>
{
};
} // namespace tindral
