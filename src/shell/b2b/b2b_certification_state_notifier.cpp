/*
 * Sends the certification requests and reduces their outcomes to a result code or none. All three
 * public calls go through request(), which picks the endpoint by Call and gives a refused
 * request's code the same form as an accepted one's, so callers compare codes in one place. The
 * address is kept from sendAuthEmail() on, and resending or checking before that would send an
 * empty one.
 */
#include "shell/b2b/b2b_certification_state_notifier.h"

#include "service/http/http_types.h"
#include "service/http/service_hosts.h"
#include "service/rest/b2b_repository.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tindral::shell::b2b {

B2BCertificationStateNotifier::B2BCertificationStateNotifier(Container &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
}

QCoro::Task<std::optional<QString>> B2BCertificationStateNotifier::sendAuthEmail(QString email)
{
    m_email = email;
    return request(Call::send, QJsonObject{{u"email"_s, email}});
}

QCoro::Task<std::optional<QString>> B2BCertificationStateNotifier::resendAuthEmail()
{
    // A resend is the same service call as the first send, with the remembered address.
    return request(Call::send, QJsonObject{{u"email"_s, m_email}});
}

QCoro::Task<std::optional<QString>> B2BCertificationStateNotifier::checkAuthCode(QString code)
{
    return request(Call::check, QJsonObject{{u"email"_s, m_email}, {u"auth_code"_s, code}});
}

QCoro::Task<std::optional<QString>> B2BCertificationStateNotifier::request(Call call, QJsonObject body)
{
    // Everything the request needs is copied into this frame: the holder may go meanwhile.
    const B2BRepository repository = b2BRepositoryProvider(m_container);
    const QString host = configuredHost(m_container, hostkeys::apisHost);
    try {
        QCoro::Task<BaseMessageModel> sending
            = call == Call::send ? repository.sendAuthEmail(host, body) : repository.checkAuthEmail(host, body);
        const BaseMessageModel reply = co_await sending;
        co_return reply.resultCode;
    } catch (const HttpRequestError &e) {
        if (!e.response())
            co_return std::nullopt; // no session, or no reply at all
        const QJsonValue errorBody = e.body();
        // No object means no code to read, so the original exception goes on to the caller.
        if (!errorBody.isObject())
            throw;
        // For example, an error body {"result_code":"E007"} answers "E007".
        const QJsonValue code = errorBody.toObject().value(u"result_code"_s);
        if (!code.isString())
            co_return std::nullopt;
        co_return code.toString();
    }
}

} // namespace tindral::shell::b2b
