/*
 * Runs the open-book flow for one test id and logs what escapes it. press starts run without
 * waiting; run collects the flow and the current kind and awaits runFlow, a free coroutine that
 * works on its own copies instead of the object's members. The flow is created at the first run
 * and shared by the later ones.
 */
#include "devtools/story/story_test_actions.h"

#include "design/design_system.h"
#include "devtools/common/debug_lines.h"
#include "devtools/dev_test_data.h"
#include "library/open/open_book_flow.h"
#include "service/util/detached.h"

#include <QPointer>
#include <QQmlEngine>

#include <exception>
#include <span>

using namespace Qt::StringLiterals;

namespace tindral::devtools {
namespace {

QStringList listOf(std::span<const char *const> ids)
{
    QStringList list;
    for (const char *id : ids)
        list.append(QString::fromLatin1(id));
    return list;
}

// The flow is held by the task for its whole run: the view may go meanwhile.
QCoro::Task<QStringList> runFlow(std::shared_ptr<library::OpenBookFlow> flow, StoryTestActions::Kind kind, QString id)
{
    DebugLines log;
    if (!flow)
        co_return log.lines();
    try {
        // Only StoryBook downloads. Story and StoryAudio take the same opening path and differ
        // just in the ids that idsOf lists for them.
        if (kind == StoryTestActions::Kind::StoryBook) {
            QCoro::Task<bool> downloading = flow->downloadAllEpisodes(id);
            co_await std::move(downloading);
        } else {
            QCoro::Task<void> opening = flow->openStoryEpisode(id);
            co_await std::move(opening);
        }
    } catch (const std::exception &failure) {
        log.fatal(kind == StoryTestActions::Kind::StoryBook ? u"downloadAllEpisodes"_s : u"openStoryEpisode"_s,
                  QString::fromUtf8(failure.what()));
    } catch (...) {
        log.fatal(u"story"_s, u"unknown failure"_s);
    }
    co_return log.lines();
}

} // namespace

StoryTestActions::StoryTestActions(QObject *parent)
    : TestActions("StoryTestActions", parent)
{
}

StoryTestActions::StoryTestActions(Container &container, Kind kind, QObject *parent)
    : TestActions("StoryTestActions", container, parent)
    , m_kind(kind)
{
}

StoryTestActions::~StoryTestActions() = default;

QStringList StoryTestActions::idsOf(Kind kind)
{
    switch (kind) {
    case Kind::Story: return listOf(kStoryEpisodeIds);
    case Kind::StoryAudio: return listOf(kStoryAudioEpisodeIds);
    case Kind::StoryBook: return listOf(kStoryBookIds);
    }
    // Reached only by a value outside the enum. Leaving out a default case lets the compiler warn
    // when a new kind is not handled above.
    return {};
}

void StoryTestActions::setKind(Kind kind)
{
    if (kind == m_kind)
        return;
    // Set before the signal, because ids is worked out from m_kind and shares this notification:
    // the buttons are read again for the new kind.
    m_kind = kind;
    Q_EMIT kindChanged();
}

std::shared_ptr<library::OpenBookFlow> StoryTestActions::flow()
{
    // Without a container the pointer stays null and runFlow returns no lines; a later call tries
    // again.
    if (!m_flow && m_container)
        m_flow = library::OpenBookFlow::create(*m_container, this);
    return m_flow;
}

void StoryTestActions::press(const QString &id) { runDroppingLines(run(id), id); }

QCoro::Task<QStringList> StoryTestActions::run(QString id)
{
    // The flow and the kind are read before the wait, so a setKind during a long download does not
    // change the run under way.
    QCoro::Task<QStringList> running = runFlow(flow(), m_kind, std::move(id));
    co_return co_await std::move(running);
}

} // namespace tindral::devtools
