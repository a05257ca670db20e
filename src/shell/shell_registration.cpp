#include "shell/shell_registration.h"

#include "service/neighbours/neighbour_services.h"
#include "service/util/detached.h"
#include "shell/auth/auth_screen_state.h"
#include "shell/b2b/b2b_screens.h"
#include "shell/links/deep_link_util.h"
#include "shell/links/link_source_provider.h"
#include "shell/session/login_state_notifier.h"
#include "shell/session/member_state.h"
#include "shell/shell_context.h"
#include "shell/splash/updater_registration.h"
#include "shell/window/close_sequence.h"

#include <QCoroSignal>
#include <QObject>

#include <memory>

using namespace Qt::StringLiterals;

namespace tindral::shell {
namespace {

// Reads the member-info holder only when a refresh is asked for: its creation starts a load of
// its own, which start-up has no reason to make.
class MemberInfoOnDemand final : public MemberInfoRefresh
{
public:
    explicit MemberInfoOnDemand(Container &container)
        : m_container(container)
    {
    }
    QCoro::Task<void> getMemberInfo() override { return m_container.read<MemberInfoNotifier>().getMemberInfo(); }

private:
    Container &m_container;
};

// Says once that a started task has ended.
class Completion final : public QObject
{
    Q_OBJECT
public:
    void finish()
    {
        finished = true;
        Q_EMIT done();
    }
    bool finished = false;

Q_SIGNALS:
    void done();
};

QCoro::Task<void> runToCompletion(QCoro::Task<void> task, std::shared_ptr<Completion> completion)
{
    try {
        co_await std::move(task);
    } catch (...) {
        // The step's own failures are logged where they happen; the close path goes on.
    }
    completion->finish();
}

} // namespace

QCoro::Task<void> detachedCloseStep(std::function<QCoro::Task<void>()> start)
{
    auto completion = std::make_shared<Completion>();
    // Runs on by itself; only the completion object is shared with this frame.
    [[maybe_unused]] QCoro::Task<void> running = runToCompletion(start(), completion);
    if (completion->finished)
        co_return;
    co_await qCoro(completion.get(), &Completion::done);
}

void registerShell(Container &container)
{
    LoginStateNotifier &login = container.read<LoginStateNotifier>();
    container.registerRef<SessionLogout>(login);
    MemberInfoOnDemand &memberInfo = container.put(std::make_unique<MemberInfoOnDemand>(container));
    container.registerRef<MemberInfoRefresh>(memberInfo);
    registerUpdater(container);
    container.read<ScreenRegistry>().registerScreen(u"AuthScreen"_s,
                                                    QUrl(QLatin1String(auth::AuthScreenState::kAuthScreen)));
    container.read<ScreenRegistry>().registerScreen(u"B2BEmailScreen"_s,
                                                    QUrl(QLatin1String(b2b::B2BScreens::kEmailScreen)));
    container.read<ScreenRegistry>().registerScreen(u"B2BCertificationScreen"_s,
                                                    QUrl(QLatin1String(b2b::B2BScreens::kCertificationScreen)));
    // The links the desktop hands over reach the member session from now on.
    container.read<links::DeepLinkUtil>().initialize(container.read<platform::LinkSource>());
    container.read<CloseSequence>().addStep(u"flushAppSessionLog"_s, [&login] {
        return detachedCloseStep([&login] { return login.flushAppSessionLog(); });
    });
}

} // namespace tindral::shell

#include "shell_registration.moc"
