/*
 * Carries out what the member chooses in the prompt dialogs, reaching services through the
 * container. Services looked up with find may be absent and their action is then skipped, while
 * read is used for the browser launcher. Page addresses are built by webAddress, and whatever goes
 * to the browser passes through launch, which checks the scheme. Subscribing first waits for a
 * signed-in address and reports its end with a signal.
 */
#include "ui/dialogs/prompt_dialog_actions.h"

#include "design/design_system.h"
#include "library/open/open_book_notices.h"
#include "platform/url_launcher.h"
#include "service/http/network_util.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/overlays.h"
#include "service/neighbours/url_launcher.h"
#include "service/rest/rest_client.h"
#include "service/util/detached.h"
#include "storage/pref_helper.h"
#include "ui/dialogs/oss_licenses.h"

#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tindral::ui {

// Keeps a reference, so the container must outlive this object. The clock is the system's until
// setNow replaces it.
PromptDialogActions::PromptDialogActions(Container &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_now([] { return QDateTime::currentDateTime(); })
{
}

PromptDialogActions *PromptDialogActions::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    Container *container = design::containerForEngine(qmlEngine);
    Q_ASSERT_X(container, "PromptDialogActions", "installDesignSystem was not called for this engine");
    if (!container)
        return nullptr;
    PromptDialogActions *actions = &container->read<PromptDialogActions>();
    // The object belongs to the C++ side; without this call the QML engine would take its
    // singleton as its own and delete it.
    QJSEngine::setObjectOwnership(actions, QJSEngine::CppOwnership);
    return actions;
}

QString PromptDialogActions::webAddress(const char *path)
{
    return configuredHost(m_container, hostkeys::webHost) + QString::fromLatin1(path);
}

void PromptDialogActions::hideLoadingOverlay()
{
    if (Overlays *overlays = m_container.find<Overlays>())
        overlays->hideLoadingOverlay();
}

void PromptDialogActions::openDevicePage()
{
    MainWebviewController *webview = m_container.find<MainWebviewController>();
    if (!webview) {
        PagoraLog::info(u"openPage skipped: no main web view is registered"_s);
        return;
    }
    runDetached(webview->openPage(webAddress(library::noticepages::kDevices)), u"openPage "_s);
}

void PromptDialogActions::subscribe()
{
    // self is a parameter and not a capture: parameters are copied into the coroutine frame,
    // whereas captures die with the lambda object at the end of this statement, when the coroutine
    // may still be suspended.
    runDetached(
        [](PromptDialogActions *self) -> QCoro::Task<void> {
            QCoro::Task<bool> opening = self->subscribeNow();
            co_await std::move(opening);
        }(this),
        u"subscribe"_s);
}

QCoro::Task<bool> PromptDialogActions::subscribeNow()
{
    // The wait below can outlast this object. The guard turns null once it is destroyed; members
    // and signals are then out of reach, so the call ends with false and without
    // subscribeFinished.
    QPointer<PromptDialogActions> guard(this);
    const QString page = webAddress(library::noticepages::kProduct);
    QCoro::Task<std::optional<QString>> signing = NetworkUtil::getSsoUrl(m_container, page);
    const std::optional<QString> signedIn = co_await std::move(signing);
    if (!guard)
        co_return false;
    // Without a signed-in address the member would land on the page signed out: nothing opens.
    const bool opened = signedIn && launch(*signedIn);
    Q_EMIT subscribeFinished(opened);
    co_return opened;
}

void PromptDialogActions::openInquiryPage() { launch(webAddress(library::noticepages::kInquiry)); }

void PromptDialogActions::postponeReview()
{
    if (auto *prefs = m_container.find<storage::PrefHelper>())
        prefs->setShowReviewPopupDate(m_now());
    else
        PagoraLog::info(u"the review prompt was not put off: no preferences are loaded"_s);
}

bool PromptDialogActions::isLink(const QString &address) const
{
    return !address.isEmpty() && platform::isBrowsableUrl(QUrl(address));
}

void PromptDialogActions::openAddress(const QString &address)
{
    // Tested here although launch tests again: text that is no link is ignored without the log
    // line launch would write.
    if (isLink(address))
        launch(address);
}

bool PromptDialogActions::launch(const QString &address)
{
    const QUrl url(address);
    if (!platform::isBrowsableUrl(url)) {
        PagoraLog::info(u"the browser was not asked: only http and https addresses leave the client"_s);
        return false;
    }
    return m_container.read<platform::UrlLauncher>().open(url);
}

QVariantList PromptDialogActions::licenseRows() const
{
    QVariantList rows;
    // The resource is read and sorted afresh on each call; a missing one gives no rows.
    for (const Package &package : sortedByName(ossLicenses()))
        rows.append(QVariantMap{{u"name"_s, package.name}, {u"link"_s, package.link()}});
    return rows;
}

} // namespace tindral::ui
