/*
 * Serves the sign-in screen: it starts the web login, decides whether the terms must be shown and
 * carries out the answer given in the terms dialog. Preferences, overlays and the dialog presenter
 * are looked up in the container at each call, and an absent one means that the step is skipped
 * or, for the agreement, that it counts as due. Agreeing only stores the choice, while disagreeing
 * asks the close sequence to close.
 */
#include "shell/auth/auth_screen_state.h"

#include "design/design_system.h"
#include "design/modal/dialog_presenter.h"
#include "service/http/network_util.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/overlays.h"
#include "service/util/detached.h"
#include "shell/auth/browser_login.h"
#include "shell/window/close_sequence.h"
#include "storage/pref_helper.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace tindral::shell::auth {

AuthScreenState::AuthScreenState(Container &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
}

AuthScreenState *AuthScreenState::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    Container *container = design::containerForEngine(qmlEngine);
    Q_ASSERT_X(container, "AuthScreenState", "installDesignSystem was not called for this engine");
    // Release builds compile the assertion out, so the null case is still handled here.
    if (!container)
        return nullptr;
    return new AuthScreenState(*container);
}

bool AuthScreenState::isInternalNetwork() const { return m_container.read<InternalNetwork>().isDevCheck(); }

bool AuthScreenState::agreementDue() const
{
    const auto *prefs = m_container.find<storage::PrefHelper>();
    return !prefs || !prefs->isInitialised() || prefs->getShowAgreePopup();
}

// The call is fully qualified because the member of the same name would hide the free function.
void AuthScreenState::startBrowserLogin()
{
    ::tindral::shell::auth::startBrowserLogin(m_container);
    if (Overlays *overlays = m_container.find<Overlays>())
        runDetached(overlays->showToast(QString::fromUtf8(kBrowserToast)), u"showToast"_s);
}

void AuthScreenState::showAgreementIfDue()
{
    if (agreementDue())
        runDetached(showAgreement(), u"AgreeScreen"_s);
}

QCoro::Task<void> AuthScreenState::showAgreement()
{
    auto *presenter = m_container.find<design::DialogPresenter>();
    if (!presenter) {
        PagoraLog::info(u"\nAgreeScreen skipped: no dialog presenter"_s);
        co_return;
    }
    design::ModalSpec spec;
    spec.component = QUrl(QLatin1String(kAgreeScreen));
    spec.barrierDismissible = false;
    QCoro::Task<QVariant> showing = presenter->showModal(spec);
    co_await showing;
}

void AuthScreenState::agree()
{
    if (auto *prefs = m_container.find<storage::PrefHelper>())
        prefs->disableAgreePopup();
}

void AuthScreenState::disagree() { m_container.read<CloseSequence>().requestClose(); }

} // namespace tindral::shell::auth
