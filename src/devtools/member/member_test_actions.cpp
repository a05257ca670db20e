/*
 * Maps button labels to coroutine handlers that call the member services, change the local member
 * state or open a dialog. A pressed label goes through run, which picks the table holding it and
 * awaits the handler. Handlers that do real work collect their messages in a DebugLines of their
 * own and return them, turning exceptions into lines. They share nothing but the container
 * pointer, and without a container they end early. Small helpers turn models into log text and
 * form fields, and two shared coroutines serve the dialog and premium handlers.
 */
#include "devtools/member/member_test_actions.h"

#include "design/design_system.h"
#include "design/modal/dialog_presenter.h"
#include "devtools/dev_test_data.h"
#include "platform/url_launcher.h"
#include "service/http/http_types.h"
#include "service/http/network_util.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/models/member/device_models.h"
#include "service/neighbours/url_launcher.h"
#include "service/rest/member_info_repository.h"
#include "service/rest/member_repository.h"
#include "service/util/detached.h"
#include "shell/session/device_registration.h"
#include "shell/session/member_state.h"
#include "storage/pref_helper.h"
#include "ui/dialogs/prompt_modals.h"

#include <QQmlEngine>
#include <QUrl>

#include <exception>
#include <optional>
#include <span>

using namespace Qt::StringLiterals;

namespace tindral::devtools {
namespace {

// The member view's buttons, then the member-info view's, each in their order on screen.
const TestButton<MemberTestActions> kMemberButtons[] = {
    {"logout Api", &MemberTestActions::onLogout},     {"sso url", &MemberTestActions::onSsoUrl},
    {"logout", &MemberTestActions::logout},           {"member premium", &MemberTestActions::memberPremium},
    {"show dialog", &MemberTestActions::showDialog},  {"version test", &MemberTestActions::onVersionTest},
    {"font File", &MemberTestActions::onTapFontFile}, {"Sentry ID 복호화", &MemberTestActions::onSentryDecrypt},
};
// run searches this table before the member table, so a label used in both would reach only the
// handler listed here. Labels have to stay distinct across the two tables.
const TestButton<MemberTestActions> kMemberInfoButtons[] = {
    {"memberInfoPcViewerDevice call", &MemberTestActions::onTapMemberInfoPCViewerDevice},
    {"memberInfoGetMemberPremium call", &MemberTestActions::onTapMemberInfoGetMemberPremium},
    {"memberInfoFirstFreeSubscribe call", &MemberTestActions::onTapMemberInfoFirstFreeSubscribe},
};

// The debug lines of one handler: logged (and so discarded, by the logging convention) and kept
// for the caller.
class DebugLines final
{
public:
    // Logging and keeping happen together, so the returned list has the same lines in the same
    // order as the log.
    void add(const QString &line)
    {
        PagoraLog::debug(line);
        m_lines.append(line);
    }
    // Adds one line for any exception, and a second one for an HTTP failure. The "Stack: " part
    // stays empty because a standard exception carries no stack trace.
    void failed(const std::exception &failure)
    {
        add(u"Error: "_s + QString::fromUtf8(failure.what()) + u"\nStack: "_s);
        // The cast finds HTTP failures behind the general exception type. Their response body is
        // added as it came, or "null" when the request failed before any response arrived.
        if (const auto *http = dynamic_cast<const HttpRequestError *>(&failure))
            add(u"data "_s + (http->response() ? QString::fromUtf8(http->response()->rawBody) : u"null"_s));
    }
    void failedUnknown() { add(u"Error: unknown failure\nStack: "_s); }
    [[nodiscard]] QStringList lines() const { return m_lines; }

private:
    QStringList m_lines;
};

// Keeps three states apart: an absent flag prints "null", so the log shows the difference between
// a service that said false and one that said nothing.
QString flagText(const std::optional<bool> &flag)
{
    if (!flag)
        return u"null"_s;
    return *flag ? u"true"_s : u"false"_s;
}

QString premiumLine(const BaseResponseModel<MemberPremiumModel> &reply)
{
    // A reply may come without data. Both flags then go to flagText as nullopt, and the line reads
    // "adultValid null , isFreeUnsubscribe null" where a dereference would be undefined.
    const std::optional<MemberPremiumModel> &data = reply.respData;
    return u"result : adultValid "_s + flagText(data ? data->adultValid : std::nullopt) + u" , isFreeUnsubscribe "_s
        + flagText(data ? data->isFreeUnsubscribe : std::nullopt);
}

// One text field per entry that has a value, in the map's order.
HttpFormData formOf(const json::OrderedObject &map)
{
    HttpFormData form;
    for (const QString &key : map.keys()) {
        const QJsonValue value = map.value(key);
        if (json::isNone(value))
            continue;
        // Form fields are text only. Strings go in unchanged and other values pass through
        // QVariant, so a number 3 becomes "3" and true becomes "true".
        form.add(key, value.isString() ? value.toString() : value.toVariant().toString());
    }
    return form;
}

// Renders the fields for the log in the order they were added: two fields a and b with the values
// 1 and 2 give "{a: 1, b: 2}".
QString formText(const HttpFormData &form)
{
    QStringList fields;
    for (const auto &[name, value] : form.fields())
        fields.append(name + u": "_s + value);
    return u"{"_s + fields.join(u", "_s) + u"}"_s;
}

// Shared by showDialog and onSentryDecrypt. The spec is taken by value because the coroutine may
// be suspended while the caller's own copy is already gone.
QCoro::Task<QStringList> showDevDialog(Container *container, design::ModalSpec spec)
{
    DebugLines log;
    // find gives a pointer that may be null, so a missing presenter becomes a log line naming the
    // dialog's file and nothing is shown.
    design::DialogPresenter *presenter = container ? container->find<design::DialogPresenter>() : nullptr;
    if (!presenter) {
        log.add(u"no dialog presenter: "_s + spec.component.fileName() + u" not shown"_s);
        co_return log.lines();
    }
    try {
        QCoro::Task<QVariant> shown = presenter->showModal(std::move(spec));
        // The dialog's result is dropped; the wait is there so that a failure while the dialog is
        // shown still lands in the catch blocks below.
        co_await std::move(shown);
    } catch (const std::exception &failure) {
        log.failed(failure);
    } catch (...) {
        log.failedUnknown();
    }
    co_return log.lines();
}

// One body for both subscription buttons, since the two requests give the same reply type and
// differ only in the repository method. A true firstFree asks for the free first subscription,
// false for the member's premium data.
QCoro::Task<QStringList> premiumCall(Container *container, bool firstFree)
{
    DebugLines log;
    if (!container)
        co_return log.lines();
    try {
        // The repository is a local of this coroutine, so it lives on in the coroutine frame until
        // the awaited request has finished.
        const MemberInfoRepository repository = memberInfoRepositoryProvider(*container);
        QCoro::Task<BaseResponseModel<MemberPremiumModel>> asking
            = firstFree ? repository.getFirstFreeSubscribe() : repository.getMemberPremium();
        const BaseResponseModel<MemberPremiumModel> reply = co_await std::move(asking);
        log.add(premiumLine(reply));
    } catch (const std::exception &failure) {
        log.failed(failure);
    } catch (...) {
        log.failedUnknown();
    }
    co_return log.lines();
}

} // namespace

MemberTestActions::MemberTestActions(QObject *parent)
    : TestActions("MemberTestActions", parent)
{
}

MemberTestActions::MemberTestActions(Container &container, QObject *parent)
    : TestActions("MemberTestActions", container, parent)
{
}

QStringList MemberTestActions::memberButtons() { return buttonLabels(kMemberButtons); }

QStringList MemberTestActions::memberInfoButtons() { return buttonLabels(kMemberInfoButtons); }

// Returns at the handler's first suspension. run takes the label by value, so the reference given
// here need not outlive the call.
void MemberTestActions::press(const QString &label) { runDroppingLines(run(label), label); }

QCoro::Task<QStringList> MemberTestActions::run(QString label)
{
    // A label missing from the member-info table falls through to the member table, whose
    // runButton call also deals with labels that neither table knows.
    if (buttonLabels(kMemberInfoButtons).contains(label))
        return runButton(*this, kMemberInfoButtons, label);
    return runButton(*this, kMemberButtons, label);
}

// Sends only the service's logout request and ignores its reply. The saved login data and the
// member state are not touched here; the logout handler below deals with those.
QCoro::Task<QStringList> MemberTestActions::onLogout()
{
    DebugLines log;
    Container *container = m_container;
    if (!container)
        co_return log.lines();
    try {
        const MemberRepository members = memberRepositoryProvider(*container);
        QCoro::Task<QJsonValue> request = members.logout();
        co_await std::move(request);
    } catch (const std::exception &failure) {
        log.failed(failure);
    } catch (...) {
        log.failedUnknown();
    }
    co_return log.lines();
}

// Asks the service for a signed-in link to the product page and opens it in the browser. Each way
// of not opening it ends the handler normally, and a reply without a link leaves no line at all.
QCoro::Task<QStringList> MemberTestActions::onSsoUrl()
{
    DebugLines log;
    // The pointer is copied before the first wait because it is needed again after it, when the
    // launcher is read. The code after the wait then does not go through this object's member.
    Container *container = m_container;
    if (!container)
        co_return log.lines();
    try {
        // The host is the production one whatever environment the program runs in, so the page
        // address does not follow the environment switch.
        const QString page = ServiceHosts::forEnvironment(envnames::production).webHost + QLatin1String(kProductPath);
        QCoro::Task<std::optional<QString>> asking = NetworkUtil::getSsoUrl(*container, page);
        const std::optional<QString> link = co_await std::move(asking);
        if (!link)
            co_return log.lines();
        // The link is made from the service's reply: only a web address goes to the browser.
        const QUrl url(*link);
        if (!platform::isBrowsableUrl(url)) {
            log.add(u"sso url not opened: not an http or https address"_s);
            co_return log.lines();
        }
        if (!container->read<platform::UrlLauncher>().open(url))
            log.add(u"sso url not opened: the browser did not start"_s);
    } catch (const std::exception &failure) {
        log.failed(failure);
    } catch (...) {
        log.failedUnknown();
    }
    co_return log.lines();
}

// Clears the saved login data first and then the member state. With that order the saved data is
// already gone if the notifier's logout fails.
QCoro::Task<QStringList> MemberTestActions::logout()
{
    DebugLines log;
    Container *container = m_container;
    if (!container)
        co_return log.lines();
    try {
        // A missing preference store is only reported, and the member state is still cleared.
        if (auto *prefs = container->find<storage::PrefHelper>())
            prefs->removeLoginData();
        else
            log.add(u"logout: no preference store"_s);
        QCoro::Task<void> clearing = container->read<shell::MemberInfoNotifier>().logout();
        co_await std::move(clearing);
    } catch (const std::exception &failure) {
        log.failed(failure);
    } catch (...) {
        log.failedUnknown();
    }
    co_return log.lines();
}

// Runs the premium loading of the shell's state notifier, unlike the member-info buttons, which
// ask the repository directly. The loaded model is dropped, so a successful run returns no lines.
QCoro::Task<QStringList> MemberTestActions::memberPremium()
{
    DebugLines log;
    Container *container = m_container;
    if (!container)
        co_return log.lines();
    try {
        QCoro::Task<MemberPremiumModel> loading
            = container->read<shell::MemberPremiumStateNotifier>().getMemberPremium();
        co_await std::move(loading);
    } catch (const std::exception &failure) {
        log.failed(failure);
    } catch (...) {
        log.failedUnknown();
    }
    co_return log.lines();
}

// The dialog is the one payModalSpec describes; showDevDialog handles a missing container and
// failures, so no try block is needed here.
QCoro::Task<QStringList> MemberTestActions::showDialog()
{
    QCoro::Task<QStringList> showing = showDevDialog(m_container, ui::payModalSpec());
    co_return co_await std::move(showing);
}

// Kept as buttons that do nothing: the screen's table of tests lists them.
QCoro::Task<QStringList> MemberTestActions::onVersionTest() { co_return QStringList(); }
QCoro::Task<QStringList> MemberTestActions::onTapFontFile() { co_return QStringList(); }

// Only the component address is set; the remaining fields of the spec keep their defaults.
QCoro::Task<QStringList> MemberTestActions::onSentryDecrypt()
{
    design::ModalSpec spec;
    spec.component = QUrl(QLatin1String(kSentryDecryptDialogSource));
    QCoro::Task<QStringList> showing = showDevDialog(m_container, std::move(spec));
    co_return co_await std::move(showing);
}

// Registers a device record with the service and logs both what was sent and what came back. The
// record is built, altered, turned into a map and then into form fields.
QCoro::Task<QStringList> MemberTestActions::onTapMemberInfoPCViewerDevice()
{
    DebugLines log;
    Container *container = m_container;
    if (!container)
        co_return log.lines();
    try {
        // This computer's record, but with the test uuid: the test must not register the real one.
        PCDeviceModel device = shell::buildPcDevice(*container, false);
        device.uuid = QString::fromLatin1(kDevTestDeviceUuid);
        // This and the uuid change must come before toMap, because the form is built from the map
        // and would not see a later change to the device.
        device.deviceCompany.reset();
        const HttpFormData form = formOf(device.toMap());
        // Logged before sending, so the fields are on record even when the request fails.
        log.add(u"pcDeviceModel  "_s + formText(form));
        const MemberInfoRepository repository = memberInfoRepositoryProvider(*container);
        QCoro::Task<QString> sending = repository.postPcViewerDevice(form);
        const QString reply = co_await std::move(sending);
        log.add(u"result  "_s + reply);
    } catch (const std::exception &failure) {
        log.failed(failure);
    } catch (...) {
        log.failedUnknown();
    }
    co_return log.lines();
}

// Asks for the current premium data through premiumCall.
QCoro::Task<QStringList> MemberTestActions::onTapMemberInfoGetMemberPremium()
{
    QCoro::Task<QStringList> asking = premiumCall(m_container, false);
    co_return co_await std::move(asking);
}

// Same path as the handler above, with the flag that selects the first-free request.
QCoro::Task<QStringList> MemberTestActions::onTapMemberInfoFirstFreeSubscribe()
{
    QCoro::Task<QStringList> asking = premiumCall(m_container, true);
    co_return co_await std::move(asking);
}

} // namespace tindral::devtools
