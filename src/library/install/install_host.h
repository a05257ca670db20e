#pragma once

// The install host's files as the reader, script and voice installers fetch them, under the
// install client's rules (service/rest/install_repository.h): HTTPS only, certificates checked
// by the shared client, and no redirect away from the host.

#include "service/http/http_types.h"
#include "service/rest/install_repository.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace tindral {
class HttpClient;
}

namespace tindral::library {

// host base + folder + "/" + fileName, the name percent-encoded as one segment. Throws
// InstallHostError for a base that is not https (unless allowed) or a name that is not bare.
[[nodiscard]] QUrl installFileUrl(const InstallHost &host, const QString &folder, const QString &fileName);

// Downloads `url` (from installFileUrl) into `destination` through the client's part file,
// following no redirect off the host. Throws HttpRequestError.
[[nodiscard]] QCoro::Task<void> downloadInstallFile(std::shared_ptr<HttpClient> http, QUrl url, QString destination,
                                                    std::function<void(qint64 received, qint64 total)> progress);

} // namespace tindral::library
