/*
 * Drives the two certification screens, one that sends a code to a company address and one that
 * checks the code against a countdown. Each screen's state is a child of its QML object, and its
 * requests run as detached coroutines that can outlast it. After a wait they therefore test a
 * QPointer before touching members, and use copies and the container reference taken beforehand.
 * The e-mail state sends the address and pushes the code screen on success. The code state asks
 * the shared notifier, which remembers the address, then pops both screens or offers to resend.
 */
#include "shell/b2b/b2b_screens.h"

#include "design/design_system.h"
#include "design/modal/dialog_presenter.h"
#include "platform/url_launcher.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/overlays.h"
#include "service/neighbours/url_launcher.h"
#include "service/util/detached.h"
#include "shell/b2b/b2b_certification_state_notifier.h"
#include "shell/b2b/b2b_screen_support.h"
#include "shell/router/routes.h"

#include <QHash>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::shell::b2b {
namespace {

constexpr auto kRedacted = "<redacted>";
constexpr int kSecondsPerMinute = 60;

// Result codes of a refused send and the toast for each. confirm() shows nothing for a code that
// is not listed here.
const QHash<QString, QString> &sendRefusals()
{
    static const QHash<QString, QString> toasts{
        {u"E000"_s, u"이메일을 입력해 주세요."_s},
        {u"E001"_s, u"기업 회원 정보를 찾을 수 없습니다."_s},
        {u"E002"_s, u"이메일 인증 대상 기업이 아닙니다."_s},
        {u"E003"_s, u"이메일 형식이 올바르지 않습니다."_s},
        {u"E004"_s, u"기업 이메일 도메인이 유효하지 않습니다."_s},
        {u"E005"_s, u"디바이스 정보가 유효하지 않습니다."_s},
        {u"E006"_s, u"인증 메일 발송은 5분 이내 최대 3건만 발송 가능합니다."_s},
    };
    return toasts;
}

void showToast(Container &container, const QString &text)
{
    if (Overlays *overlays = container.find<Overlays>())
        runDetached(overlays->showToast(text), u"showToast"_s);
}

// The request's result is never shown.
QCoro::Task<void> resendQuietly(B2BCertificationStateNotifier &notifier)
{
    QCoro::Task<std::optional<QString>> sending = notifier.resendAuthEmail();
    [[maybe_unused]] const std::optional<QString> ignored = co_await sending;
}

} // namespace

QString withoutSecrets(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets) {
        // An empty secret would match between all characters and put the marker everywhere.
        if (!secret.isEmpty())
            text.replace(secret, QLatin1String(kRedacted));
    }
    return text;
}

// --- E-mail screen ---

B2BEmailScreenState::B2BEmailScreenState(Container &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_domains(container.read<B2BDomains>().domains)
    , m_selectedDomain(m_domains.isEmpty() ? QString() : m_domains.first())
{
}

void B2BEmailScreenState::setIdText(const QString &text)
{
    if (text == m_idText)
        return;
    m_idText = text;
    Q_EMIT changed();
}

void B2BEmailScreenState::setSelectedDomain(const QString &domain)
{
    if (domain == m_selectedDomain)
        return;
    m_selectedDomain = domain;
    Q_EMIT changed();
}

void B2BEmailScreenState::setAgreed(bool agreed)
{
    if (agreed == m_agreed)
        return;
    m_agreed = agreed;
    Q_EMIT changed();
}

void B2BEmailScreenState::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT changed();
}

QString B2BEmailScreenState::termsAddress() const
{
    // "@mail.abc.kr" gives "mail.abc.kr" and then "mail". Without an "@" lastIndexOf() is -1, so
    // the whole text is kept.
    const QString domain = m_selectedDomain.mid(m_selectedDomain.lastIndexOf(u'@') + 1);
    const QString company = domain.section(u'.', 0, 0);
    // The terms are taken from the production host whatever environment the client runs in.
    return ServiceHosts::forEnvironment(envnames::production).webHost + QLatin1String(kTermsPath)
        + u"?type=b2b&company_name="_s + company;
}

void B2BEmailScreenState::openTerms()
{
    if (!m_container.read<platform::UrlLauncher>().open(QUrl(termsAddress())))
        PagoraLog::info(u"\nprivacy terms: the browser did not open"_s);
}

void B2BEmailScreenState::onConfirm() { runDetached(confirm(), u"b2b send"_s); }

// Sends the typed address and moves on to the code screen. No code, or one outside the table, only
// ends the busy state, so the member sees no message.
QCoro::Task<void> B2BEmailScreenState::confirm()
{
    if (!canSend())
        co_return;
    const QPointer<B2BEmailScreenState> self(this);
    Container &container = m_container;
    // Copies: the screen may be gone by the time the request ends, its failure included.
    const QString typedId = m_idText;
    const QString address = typedId + m_selectedDomain;
    // QCoro tasks run at once up to their first suspension, so busy is set before onConfirm()
    // returns.
    setBusy(true);
    try {
        QCoro::Task<std::optional<QString>> sending
            = container.read<B2BCertificationStateNotifier>().sendAuthEmail(address);
        const std::optional<QString> code = co_await sending;
        if (!self)
            co_return;
        setBusy(false);
        if (code == QLatin1String(kSuccess))
            container.read<B2BNavigation>().push(routes::b2bCertification);
        else if (code && sendRefusals().contains(*code))
            showToast(container, sendRefusals().value(*code));
    } catch (const std::exception &e) {
        // The address comes before the id it contains, as withoutSecrets() needs.
        PagoraLog::info(u"error: "_s + withoutSecrets(QString::fromUtf8(e.what()), {address, typedId}));
        if (self)
            setBusy(false);
    }
}

// --- Code screen ---

B2BCertificationScreenState::B2BCertificationScreenState(Container &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
    m_timer.setInterval(kTick);
    connect(&m_timer, &QTimer::timeout, this, &B2BCertificationScreenState::tick);
    // The countdown starts with the state, not with the first input.
    startTimer();
}

void B2BCertificationScreenState::setCode(const QString &code)
{
    // Cut before the comparison, so a code stored here has at most kCodeLength characters.
    const QString cut = code.left(kCodeLength);
    if (cut == m_code)
        return;
    m_code = cut;
    Q_EMIT changed();
}

QString B2BCertificationScreenState::remainingText() const
{
    // tick() caps m_elapsed at kLimitSeconds, so this does not go below zero. With 65 seconds left
    // the text is "1:05".
    const int remaining = kLimitSeconds - m_elapsed;
    return QString::number(remaining / kSecondsPerMinute) + u':'
        + QString::number(remaining % kSecondsPerMinute).rightJustified(2, u'0');
}

// Also restarts a running or expired countdown. m_elapsed is left alone here; the next tick
// computes it from the new start.
void B2BCertificationScreenState::startTimer()
{
    m_startedAt = m_container.read<B2BCountdownClock>().now();
    m_timer.start();
}

void B2BCertificationScreenState::tick()
{
    // An expired countdown stays expired until startTimer() runs again.
    if (!m_timer.isActive())
        return;
    // With a one-second tick, a call 3.4 seconds after the start gives 3, even if earlier ticks
    // were missed.
    const auto since = m_container.read<B2BCountdownClock>().now() - m_startedAt;
    // Whole periods since the countdown started: a late tick catches up.
    int elapsed = int(since / kTick);
    if (elapsed >= kLimitSeconds) {
        // Capped, because a late tick can jump past the limit.
        elapsed = kLimitSeconds;
        m_timer.stop();
    }
    // Ticks that fall in the same period signal no change.
    if (elapsed == m_elapsed)
        return;
    m_elapsed = elapsed;
    Q_EMIT changed();
}

void B2BCertificationScreenState::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT changed();
}

// Starts over: empties the field, asks for the focus and restarts the countdown without waiting
// for the service's answer.
void B2BCertificationScreenState::resend()
{
    setCode(QString());
    Q_EMIT focusCodeField();
    startTimer();
    runDetached(resendQuietly(m_container.read<B2BCertificationStateNotifier>()), u"b2b resend"_s);
}

void B2BCertificationScreenState::onConfirm() { runDetached(confirm(), u"b2b check"_s); }

// Checks the typed code and acts on the result: success goes back past both screens, a wrong or
// expired code opens a dialog that offers a resend, and none or another code only ends the busy
// state.
QCoro::Task<void> B2BCertificationScreenState::confirm()
{
    if (!canConfirm())
        co_return;
    const QPointer<B2BCertificationScreenState> self(this);
    Container &container = m_container;
    // Copied because the catch block needs it even when the screen is gone.
    const QString typed = m_code;
    setBusy(true);
    try {
        QCoro::Task<std::optional<QString>> checking
            = container.read<B2BCertificationStateNotifier>().checkAuthCode(typed);
        const std::optional<QString> code = co_await checking;
        // A result for a screen the member has left changes nothing: no dialog, and no pops of
        // whatever stack is current by now.
        if (!self)
            co_return;
        setBusy(false);
        if (code == QLatin1String(kSuccess)) {
            // Without a presenter the success dialog is skipped, and the screens still go.
            if (auto *dialogs = container.find<design::DialogPresenter>()) {
                design::TextModalSpec done{u"인증 완료"_s, u"인증이 완료되었습니다."_s};
                QCoro::Task<design::ModalResult> showing = dialogs->showTextModal(done);
                // Closed by its button or by a tap beside it, the screens go either way.
                co_await showing;
                if (!self)
                    co_return;
            }
            B2BNavigation &navigation = container.read<B2BNavigation>();
            // The first pop takes the code screen and the second the e-mail screen below it. Each
            // asks canPop() first, and no member is used from here on, since a pop may end this
            // state.
            if (navigation.canPop()) {
                navigation.pop();
                if (navigation.canPop())
                    navigation.pop();
            }
        } else if (code == QLatin1String(kWrongCode)) {
            QCoro::Task<void> failing
                = showFailure(container, u"인증 실패"_s, u"올바르지 않은 인증번호입니다\n다시 확인 후 입력해주세요."_s);
            co_await failing;
        } else if (code == QLatin1String(kExpiredCode)) {
            QCoro::Task<void> failing
                = showFailure(container, u"인증 시간 만료"_s,
                              u"30분 지나 인증 시간이 만료되었습니다.\n인증번호를 재발송 받아서 인증해 주세요."_s);
            co_await failing;
        }
    } catch (const std::exception &e) {
        // This screen does not hold the address; the notifier does, and it lives as long as the
        // container.
        const QString email = container.read<B2BCertificationStateNotifier>().email();
        PagoraLog::info(u"error: "_s + withoutSecrets(QString::fromUtf8(e.what()), {email, typed}));
        if (self)
            setBusy(false);
    }
}

// Works from its parameters and no state of the object, so it can finish after the screen has
// closed. Title and message are taken by value so that they live in the coroutine frame during the
// wait.
QCoro::Task<void> B2BCertificationScreenState::showFailure(Container &container, QString title, QString message)
{
    auto *dialogs = container.find<design::DialogPresenter>();
    if (!dialogs)
        co_return;
    design::TextModalSpec spec{title, message, design::modal::ModalType::primaryTwoButton,
                               QString::fromUtf8(kResendTitle), u"닫기"_s};
    QCoro::Task<design::ModalResult> showing = dialogs->showTextModal(spec);
    const design::ModalResult answer = co_await showing;
    // The field and the countdown stay as they are.
    if (answer == design::ModalResult::confirmed) {
        QCoro::Task<void> sending = resendQuietly(container.read<B2BCertificationStateNotifier>());
        co_await sending;
    }
}

// --- QML access ---

B2BScreens::B2BScreens(Container &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
}

B2BScreens *B2BScreens::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    Container *container = design::containerForEngine(qmlEngine);
    Q_ASSERT_X(container, "B2BScreens", "installDesignSystem was not called for this engine");
    // The assertion is gone in release builds, so null is handled too.
    if (!container)
        return nullptr;
    return new B2BScreens(*container);
}

// The screen becomes the parent, so Qt deletes the state with it and the QPointer guards in the
// coroutines turn null.
B2BEmailScreenState *B2BScreens::emailState(QObject *screen) { return new B2BEmailScreenState(m_container, screen); }

B2BCertificationScreenState *B2BScreens::certificationState(QObject *screen)
{
    return new B2BCertificationScreenState(m_container, screen);
}

} // namespace tindral::shell::b2b
