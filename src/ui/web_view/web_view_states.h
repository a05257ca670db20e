#pragma once

// The main web view's states the screens read: the address the view last reported and the
// cover flag of its screen.

#include "service/container/container.h"
#include "service/container/set_if_changed.h"

#include <QObject>
#include <QString>

#include <memory>

namespace tindral::ui::webview {

// `urlProvider`: the address of the view's last URL change; "" until one.
class UrlState final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString value READ value NOTIFY changed)
public:
    using QObject::QObject;
    [[nodiscard]] QString value() const { return m_value; }
    void setValue(const QString &value)
    {
        if (setIfChanged(m_value, value))
            Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    QString m_value;
};

// `loadingProvider`: the cover of the main web view screen. The view's page-finished and URL
// change events clear it; only the screens set it.
class LoadingProviderNotifier final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY changed)
public:
    using QObject::QObject;
    [[nodiscard]] bool loading() const { return m_loading; }
    void setLoading(bool loading)
    {
        if (setIfChanged(m_loading, loading))
            Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    bool m_loading = false;
};

} // namespace tindral::ui::webview

namespace tindral {
template<>
struct Provider<ui::webview::UrlState> : DefaultProvider<ui::webview::UrlState>
{
};
template<>
struct Provider<ui::webview::LoadingProviderNotifier> : DefaultProvider<ui::webview::LoadingProviderNotifier>
{
};
} // namespace tindral
