#pragma once

// The client's own links, those that arrive while it runs and the one that launched it: checked,
// then handed to the sequence they ask for. The login link signs a member in with the session it
// carries; "open" starts a book flow, "reload" and "webview" drive the main web view; the "ma"
// value of a link becomes the user-action tracking id.

#include "platform/link_source.h"
#include "service/container/container.h"
#include "shell/router/app_router.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace tindral::shell::links {

class DeepLinkUtil final : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kNotInitialized = "DeepLinkUtil is not initialized. Call initialize() first.";
    static constexpr auto kInvalidLoginMessage = "로그인 정보가 올바르지 않습니다. 다시 로그인해주세요.";
    static constexpr auto kLoginAuthority = "login";
    static constexpr auto kOpenAuthority = "open";
    static constexpr auto kReloadAuthority = "reload";
    static constexpr auto kWebviewAuthority = "webview";
    static constexpr auto kUserActKey = "ma";

    DeepLinkUtil() = default;

    // The root's state container; reading it before init throws.
    void init(Container &ref) { m_ref = &ref; }
    [[nodiscard]] Container &ref() const;
    // Listens to the links the platform hands over from now on.
    void initialize(platform::LinkSource &source);
    void dispose();

    // The listener: handles the link on its own; its failures are logged.
    void onLink(const QString &link);
    // The same, awaitable (tests).
    [[nodiscard]] QCoro::Task<void> handleLink(QString link);

    // The launch link, once per run (the rail screen calls it when it first appears); its
    // failures are logged.
    void checkInitialLink();
    [[nodiscard]] QCoro::Task<void> handleInitialLink();
    [[nodiscard]] bool initialLinkHandled() const { return m_initialLinkHandled; }

    // An "open" link: the book, the episode or every episode, for a signed-in member. Logs its
    // own failures.
    [[nodiscard]] QCoro::Task<void> openMethod(QString link);
    // A new "ma" value is recorded as connected to the stored one, then stored.
    [[nodiscard]] QCoro::Task<void> applyUserActId(std::optional<QString> link);
    // Stores the address's "ma" value, if any, without a connect record.
    void storeUserActIdFromUrl(const QString &address);

private:
    QCoro::Task<void> loginMethod(QString link);
    QCoro::Task<void> webviewMethod(QUrl url);
    void showInvalidLogin();
    [[nodiscard]] bool isSignedIn();
    [[nodiscard]] QString webHost();
    // Selects the shelf tab when `target` (as written) holds its address.
    void selectShelfFor(const QString &target);

    Container *m_ref = nullptr;
    QMetaObject::Connection m_subscription;
    bool m_initialLinkHandled = false;
};

} // namespace tindral::shell::links

namespace tindral {
template<>
struct Provider<shell::links::DeepLinkUtil>
{
    static std::unique_ptr<shell::links::DeepLinkUtil> create(Container &container)
    {
        auto util = std::make_unique<shell::links::DeepLinkUtil>();
        util->init(container);
        return util;
    }
};
} // namespace tindral
