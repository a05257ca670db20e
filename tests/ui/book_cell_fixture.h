#pragma once

// Shelf cells drawn offscreen with the software scene graph, as the client draws them: the
// design system with its dialog and overlay layers, real preferences and database in a
// temporary application-support folder, the real network state, covers from the fake service,
// and a recording main web view. Toasts wait on a manual clock.

#include "design/modal/modal_host.h"
#include "design/overlay/overlay_slot.h"
#include "library/download/book_download_state_notifier.h"
#include "library/files/book_storage.h"
#include "library/open/open_book_flow.h"
#include "library/state/shelf_cells.h"
#include "service/http/flavor_config.h"
#include "service/http/network_state_notifier.h"
#include "service/http/service_hosts.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/session_preferences.h"
#include "shell/session/member_state.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "support/await_task.h"
#include "support/fake_covers.h"
#include "support/fake_service.h"
#include "support/manual_clock.h"
#include "support/render_fixture.h"
#include "support/service_fakes.h"
#include "support/session_fakes.h"
#include "support/test_env.h"
#include "ui/shelf/responsive_book_state.h"
#include "ui/shelf/shelf_book_item.h"

#include <QImage>
#include <QJsonObject>
#include <QQuickItem>

#include <memory>

namespace tindral::test {

class BookCellFixture
{
public:
    BookCellFixture()
    {
        Container &container = r.container;
        design::registerDesignServices(container);
        prefs = &container.put(std::make_unique<storage::PrefHelper>());
        prefs->init();
        prefs->setSessionId(QStringLiteral("session-cells"));
        container.registerRef<SessionPreferences>(*prefs);
        container.registerRef<platform::ConnectivityMonitor>(monitor);
        container.read<FlavorConfig>().configure(envnames::production,
                                                 {
                                                     {hostkeys::apiHost, service.baseUrl(FakeHost::api)},
                                                     {hostkeys::apisHost, service.baseUrl(FakeHost::apis)},
                                                     {hostkeys::webHost, service.baseUrl(FakeHost::web)},
                                                     {library::kNoThumbnailUrlKey, noThumbnailUrl(service)},
                                                 });
        container.read<NetworkStateNotifier>();
        container.registerRef<MainWebviewController>(webview);
        container.put(std::make_unique<library::OpenFlowTiming>(library::OpenFlowTiming{
            .delay = [this](std::chrono::milliseconds duration) { return clock.wait(duration); },
            .now = [this] { return now; },
        }));
        QDir().mkpath(library::BookStorage::getCoverImagePath());
        answerCovers(service);
    }

    // Shows cells side by side in a window; `cells` is QML placed inside a Row (ids book0…).
    bool show(const QByteArray &cells, QSize size)
    {
        const QByteArray qml = "import QtQuick\nimport Tindral.Design\nimport Tindral.Ui\n"
                               "Loading {\n"
                               "  Rectangle { anchors.fill: parent; color: Theme.colors.uiBackground }\n"
                               "  Row { objectName: \"cells\"; x: 10; y: 10; spacing: 10\n"
            + cells + "\n  }\n}\n";
        return r.show(qml, size, true) != nullptr;
    }

    // One cell of the given width, named cell0.
    bool showCell(int width = 150, QSize size = {400, 460})
    {
        return show(QByteArrayLiteral("ResponsiveBook { objectName: \"cell0\"; width: ") + QByteArray::number(width)
                        + " }",
                    size);
    }

    [[nodiscard]] QQuickItem *cell(int index = 0) const { return find(QStringLiteral("cell%1").arg(index)); }
    [[nodiscard]] ui::ResponsiveBookState *state(int index = 0) const
    {
        QQuickItem *item = cell(index);
        return item ? qobject_cast<ui::ResponsiveBookState *>(item->property("bookState").value<QObject *>()) : nullptr;
    }
    void setItem(const ui::ShelfBookItem &item, int index = 0) { state(index)->setItem(item); }

    [[nodiscard]] QQuickItem *find(const QString &name) const { return r.find(name); }
    [[nodiscard]] QQuickItem *inCell(const QString &name, int index = 0) const
    {
        return DesignRenderer::findIn(cell(index), name);
    }
    [[nodiscard]] static QPoint centreOf(const QQuickItem *item) { return DesignRenderer::centreOf(item); }
    // The application drops a move to where the pointer already is (as the previous window of
    // the test left it): the pointer goes to the corner first, so that every move enters. Hover
    // reaches the items with the next frame: wait for it before clicking what hover shows.
    void moveTo(QPoint at)
    {
        QTest::mouseMove(r.view.get(), QPoint(1, 1));
        QTest::mouseMove(r.view.get(), at);
        waitForFrame();
        m_pointer = at;
    }
    void waitForFrame()
    {
        bool swapped = false;
        const QMetaObject::Connection connection
            = QObject::connect(r.view.get(), &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
        r.view->update();
        // Best effort: an offscreen window may swap no frame when nothing changed.
        [[maybe_unused]] const bool drawn = QTest::qWaitFor([&swapped] { return swapped; }, 200);
        QObject::disconnect(connection);
        QCoreApplication::processEvents();
    }
    void hover(const QString &name, int index = 0) { moveTo(centreOf(inCell(name, index))); }
    void clickAt(QPoint at)
    {
        if (at != m_pointer)
            moveTo(at);
        QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    void click(const QString &name, int index = 0) { clickAt(centreOf(inCell(name, index))); }
    [[nodiscard]] bool shows(const QString &name, int index = 0) const { return inCell(name, index) != nullptr; }

    void goOffline()
    {
        monitor.change({platform::ConnectionKind::none});
        QTRY_COMPARE_WITH_TIMEOUT(r.container.read<NetworkStateNotifier>().state(), NetworkState::disconnected, 10000);
    }
    // The member's subscription, loaded from the fake as the login sequence loads it.
    void setPremium(bool premium)
    {
        const QJsonObject reply{
            {QStringLiteral("RESP_CD"), 200},
            {QStringLiteral("RESP_MSG"), QStringLiteral("OK")},
            {QStringLiteral("RESP_DATA"), QJsonObject{{QStringLiteral("premium_yn"), premium ? "Y" : "N"}}}};
        service.on(FakeHost::api, "GET", QStringLiteral("/v1/memberinfo/get_member_premium"), FakeReply::json(reply));
        const QJsonObject firstFree{
            {QStringLiteral("RESP_CD"), 200},
            {QStringLiteral("RESP_MSG"), QStringLiteral("OK")},
            {QStringLiteral("RESP_DATA"), QJsonObject{{QStringLiteral("is_free_unsubscribe"), QStringLiteral("N")}}}};
        service.on(FakeHost::api, "GET", QStringLiteral("/v1/memberinfo/first_free_subscribe/"),
                   FakeReply::json(firstFree));
        awaitTask(premiumState().getMemberPremium());
        QCOMPARE(premiumState().state().premiumYn, std::optional<bool>(premium));
    }
    shell::MemberPremiumStateNotifier &premiumState() { return r.container.read<shell::MemberPremiumStateNotifier>(); }
    design::OverlaySlot &overlay() { return r.container.read<design::OverlaySlot>(); }
    design::ModalHost &modalHost() { return r.container.read<design::ModalHost>(); }
    storage::DatabaseStateNotifier &database() { return r.container.read<storage::DatabaseStateNotifier>(); }

    // Writes a picture of one colour into the cover folder (or anywhere) and returns its path.
    static QString writePicture(const QString &path, QSize size, QRgb colour, const char *format = nullptr)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QDir().mkpath(QFileInfo(path).path());
        if (!image.save(path, format))
            return {};
        return path;
    }
    [[nodiscard]] static QString coverPath(const QString &name)
    {
        return library::BookStorage::getCoverImagePath() + QLatin1Char('/') + name;
    }

    QImage grab(const QString &name) { return r.grab(name); }
    void setDark(bool dark) { r.setDark(dark); }

    TempAppDir dir; // first: the database and covers live in it
    FakeService service;
    FakeConnectivityMonitor monitor;
    ManualClock clock;
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
    QStringList calls;
    RecordingWebview webview{calls, service.baseUrl(FakeHost::web)};
    // After what its container refers to. The overlay slot waits on the manual clock: it goes in
    // before the design system reads it.
    DesignRenderer r{[this](Container &container) {
        container.put(std::make_unique<design::OverlaySlot>(
            [this](std::chrono::milliseconds duration) { return clock.wait(duration); }));
    }};
    storage::PrefHelper *prefs = nullptr;

private:
    QPoint m_pointer{-1, -1};
};

} // namespace tindral::test
