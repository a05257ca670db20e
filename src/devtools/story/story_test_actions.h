#pragma once

// The three story sections of the developer screen: a button per fixed test id, opening a story
// episode (or an audio one) through the member's ordinary open flow, or downloading every episode
// of a story book. The flows show their own dialogs; a failure that escapes them is caught and
// logged at error level, since a throw out of a tap would end the process.
//
// QML creates it as `StoryTestActions { kind: StoryTestActions.Story }` and it takes the engine's
// container; C++ makes it with the container.

#include "devtools/common/test_actions.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tindral::library {
class OpenBookFlow;
}

namespace tindral::devtools {

// Not final: QML derives from the types it creates.
class StoryTestActions : public TestActions
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QStringList ids READ ids NOTIFY kindChanged)

public:
    enum class Kind { Story, StoryAudio, StoryBook };
    Q_ENUM(Kind)

    explicit StoryTestActions(QObject *parent = nullptr);
    StoryTestActions(Container &container, Kind kind, QObject *parent = nullptr);
    ~StoryTestActions() override;

    [[nodiscard]] static QStringList idsOf(Kind kind);

    [[nodiscard]] Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    [[nodiscard]] QStringList ids() const { return idsOf(m_kind); }

    // A tap on the button of that id: the flow runs on without anyone waiting for it.
    Q_INVOKABLE void press(const QString &id);
    // The tap, awaited: an episode opened, or a book's episodes downloaded. Its lines: none, or
    // the failure that escaped the flow.
    QCoro::Task<QStringList> run(QString id);

Q_SIGNALS:
    void kindChanged();

private:
    std::shared_ptr<library::OpenBookFlow> flow();

    Kind m_kind = Kind::Story;
    std::shared_ptr<library::OpenBookFlow> m_flow;
};

} // namespace tindral::devtools
