#pragma once

#include "service/http/service_hosts.h"
#include "service/rest/rest_client.h"

namespace tindral {

// The member's library.
class LibraryRepository final : public RestClient
{
public:
    using RestClient::RestClient;
    [[nodiscard]] static QString baseHost() { return configuredHost(hostkeys::apisHost); }
};

[[nodiscard]] inline LibraryRepository libraryRepositoryProvider(Container &container)
{
    return makeRepository<LibraryRepository>(container);
}

} // namespace tindral
