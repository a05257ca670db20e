#pragma once

// The client's own links as they arrive while it runs: checked, then handed to the sequence
// they ask for. The login link signs a member in with the session it carries.

#include "platform/link_source.h"
#include "service/container/container.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>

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

private:
    QCoro::Task<void> loginMethod(QString link);
    void showInvalidLogin();

    Container *m_ref = nullptr;
    QMetaObject::Connection m_subscription;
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
