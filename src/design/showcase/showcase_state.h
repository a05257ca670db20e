#pragma once

// The showcase page's LIGHT (0) / DARK (1) switch, kept across visits for the whole run.

#include "service/container/container.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tindral::design {

class ShowcaseState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)

public:
    // Not default-constructible, so that QML takes the container's instance through create().
    explicit ShowcaseState(QObject *parent)
        : QObject(parent)
    {
    }
    static ShowcaseState *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] int selectedTab() const { return m_selectedTab; }
    void setSelectedTab(int tab);

Q_SIGNALS:
    void selectedTabChanged();

private:
    int m_selectedTab = 0;
};

} // namespace tindral::design

template<>
struct tindral::Provider<tindral::design::ShowcaseState>
{
    static std::unique_ptr<design::ShowcaseState> create(Container &)
    {
        return std::make_unique<design::ShowcaseState>(nullptr);
    }
};
