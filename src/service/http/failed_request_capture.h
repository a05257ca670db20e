#pragma once

#include "service/http/http_client.h"

namespace tindral {

// Reports every failed attempt whose reply status is 500–599 to the crash reporter, for every
// URL. Sits at the head of the chain, so it sees each attempt of a retried request.
class FailedRequestCapture final : public HttpInterceptor
{
public:
    QCoro::Task<std::optional<HttpResponse>> onError(const HttpRequest &request,
                                                     const HttpRequestError &error) override;
};

} // namespace tindral
