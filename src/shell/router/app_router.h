#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tindral::shell {

// The router of the main window: a stack of locations over the route table, the top one shown.
// Every navigation and every refresh passes the redirect, which may send it elsewhere; a chain
// of more than kRedirectLimit redirects, or a location no route matches, is refused.
class AppRouter final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(QString screen READ screen NOTIFY locationChanged)
    Q_PROPERTY(QStringList shells READ shells NOTIFY locationChanged)
    Q_PROPERTY(bool fades READ fades NOTIFY locationChanged)
    Q_PROPERTY(bool canPop READ canPop NOTIFY locationChanged)
public:
    static constexpr int kRedirectLimit = 5;
    // Receives the matched location; answers where to go instead, or none to stay.
    using Redirect = std::function<std::optional<QString>(const QString &matchedLocation)>;

    AppRouter(Redirect redirect, QObject *parent = nullptr);

    // Navigates to the initial location; call once, after the redirect's owner is ready.
    void start(const QString &initialLocation);

    [[nodiscard]] QString location() const { return m_stack.isEmpty() ? QString() : m_stack.last(); }
    [[nodiscard]] QStringList stack() const { return m_stack; }
    [[nodiscard]] QString screen() const;
    [[nodiscard]] QStringList shells() const;
    [[nodiscard]] bool fades() const;
    [[nodiscard]] bool canPop() const { return m_stack.size() > 1; }

    // Replaces the stack by the location's page. False when the navigation was refused.
    Q_INVOKABLE bool go(const QString &location);
    // Adds the location's page on top.
    Q_INVOKABLE bool push(const QString &location);
    Q_INVOKABLE void pop();
    // Asks the redirect again for the current location.
    void refresh();

Q_SIGNALS:
    void locationChanged();
    // For the reporter's navigation record.
    void navigated(const QString &from, const QString &to);

private:
    [[nodiscard]] std::optional<QString> resolve(const QString &location) const;
    void setStack(QStringList stack);

    Redirect m_redirect;
    QStringList m_stack;
};

} // namespace tindral::shell
