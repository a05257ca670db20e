#pragma once

// The shelf's small state cells, read, watched and replaced by their users. Each lives for the
// whole run; nothing resets them.

#include "service/container/container.h"
#include "service/container/set_if_changed.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tindral::library {

// The shelf's tabs; `all` is the only one this client selects.
enum class MyShelfTabs { all };
inline constexpr int kMyShelfTabsCount = int(MyShelfTabs::all) + 1;

// "all"; its text form, "MyShelfTabs.all", through enumText(value, "MyShelfTabs").
[[nodiscard]] QString enumName(MyShelfTabs value);

// `myShelfTabProvider`: the selected shelf tab; all at start.
class MyShelfTabState final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int tab READ tabIndex NOTIFY changed)
public:
    using QObject::QObject;
    [[nodiscard]] MyShelfTabs tab() const { return m_tab; }
    [[nodiscard]] int tabIndex() const { return int(m_tab); }
    void setTab(MyShelfTabs tab)
    {
        if (setIfChanged(m_tab, tab))
            Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    MyShelfTabs m_tab = MyShelfTabs::all;
};

// `readingBookSeqProvider`: the reading percent of items closed in the viewer during this run,
// by book id (episode uuid for an episode); a percent may be unknown. Replaced as a whole.
class ReadingBookSeqState final : public QObject
{
    Q_OBJECT
public:
    using Percents = QMap<QString, std::optional<int>>;

    using QObject::QObject;
    [[nodiscard]] const Percents &value() const { return m_value; }
    void setValue(Percents value)
    {
        if (setIfChanged(m_value, std::move(value)))
            Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    Percents m_value;
};

// `offlineBookCountProvider`: how many downloaded books were listed last; 0 at start.
class OfflineBookCountState final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int value READ value NOTIFY changed)
public:
    using QObject::QObject;
    [[nodiscard]] int value() const { return m_value; }
    void setValue(int value)
    {
        if (setIfChanged(m_value, value))
            Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    int m_value = 0;
};

} // namespace tindral::library

namespace tindral {
template<>
struct Provider<library::MyShelfTabState> : DefaultProvider<library::MyShelfTabState>
{
};
template<>
struct Provider<library::ReadingBookSeqState> : DefaultProvider<library::ReadingBookSeqState>
{
};
template<>
struct Provider<library::OfflineBookCountState> : DefaultProvider<library::OfflineBookCountState>
{
};
} // namespace tindral
