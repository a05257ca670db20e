// The fake service as a program of its own, so that the client runs on one machine:
//
//   tindral_fake_service <hosts file>
//
// starts the fake hosts on loopback ports, answers what the client asks while it starts and
// what a member's login and logout ask, writes the hosts file that points the client at them
// (give it to the client as PAGORA_HOSTS_FILE) and runs until it receives SIGINT, SIGTERM or
// SIGHUP, listing the requests it receives. SIGUSR1 switches every API route to 503 and back,
// so that the client shows its offline shelf.

#include "support/fake_batch.h"
#include "support/fake_books.h"
#include "support/fake_covers.h"
#include "support/fake_devtools.h"
#include "support/fake_install_host.h"
#include "support/fake_member.h"
#include "support/fake_service.h"
#include "support/fake_shelf.h"
#include "support/fake_viewer_reports.h"
#include "support/fake_viewer_sync.h"
#include "support/fake_viewer_window.h"
#include "support/fake_web_login.h"
#include "support/fake_web_pages.h"
#include "support/startup_replies.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>

#include <pthread.h>

namespace {

constexpr int kUsageError = 2;
constexpr timespec kListInterval{0, 200'000'000};

const char *hostName(tindral::test::FakeHost host)
{
    using tindral::test::FakeHost;
    switch (host) {
    case FakeHost::api: return "apiHost";
    case FakeHost::apis: return "apisHost";
    case FakeHost::web: return "webHost";
    case FakeHost::userAct: return "userActApiHost";
    case FakeHost::install: return "installHost";
    }
    return "?";
}

bool writeHostsFile(const QString &path, const QByteArray &json)
{
    // Written whole or not at all: a script waiting for the file never reads half of it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(json);
    return file.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <hosts file to write>\n", argv[0]);
        return kUsageError;
    }
    // Blocked before the servers' threads exist, so that they inherit the mask and the signals
    // reach only the wait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    sigaddset(&stopSignals, SIGUSR1); // not a stop: the outage switch
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        tindral::test::FakeService service;
        tindral::test::answerStartup(service, tindral::test::localRunReplies());
        // One newer reader and the reader scripts, from this build's own readers.
        tindral::test::answerInstallHost(service);
        // A signed-in member, so that a stored session logs in and out.
        tindral::test::answerMember(service);
        // A book of each storage kind to download; the packages live as long as the service.
        QTemporaryDir packages;
        const tindral::test::FakeBooks books(packages.path());
        tindral::test::answerBookDownloads(service, books);
        // A series and a serial to download in one go.
        tindral::test::answerBatch(service);
        tindral::test::answerWebPages(service);
        tindral::test::answerCovers(service);
        // The browser login of the sign-in screen, ending in the link for the member above.
        tindral::test::answerWebLogin(service);
        tindral::test::answerViewerReports(service);
        tindral::test::answerViewerWindow(service, tindral::test::fakeBookIds() + tindral::test::fakeEpisodeUuids());
        // Annotations and reading positions kept across openings, in front of the batch's routes.
        tindral::test::answerViewerSync(service);
        // The shelf page's header, pictures and share link; the outage that sends the client offline.
        tindral::test::FakeShelf shelf;
        shelf.libraryInfo = tindral::test::libraryHeader(service, {.paid = true});
        tindral::test::answerShelf(service, shelf);
        tindral::test::ApiOutage outage(service);
        QJsonObject hostsObject = QJsonDocument::fromJson(service.hostsJson()).object();
        hostsObject.insert(QStringLiteral("shortLinkHost"), service.baseUrl(tindral::test::kShortLinkHost));
        tindral::test::answerDevtools(service, hostsObject);
        const QByteArray hosts = QJsonDocument(hostsObject).toJson();
        if (!writeHostsFile(QFile::decodeName(argv[1]), hosts)) {
            std::fprintf(stderr, "cannot write the hosts file %s\n", argv[1]);
            return 1;
        }
        std::printf("fake service ready; hosts:\n%s", hosts.constData());
        std::fflush(stdout);
        // Lists each request as it arrives, so that a person sees what the client asked.
        qsizetype listed = 0;
        int received = -1;
        while (received < 0) {
            received = sigtimedwait(&stopSignals, nullptr, &kListInterval);
            if (received == SIGUSR1) {
                std::printf("every API route answers %s\n", outage.toggle() ? "503" : "as usual");
                received = -1;
            }
            const QList<tindral::test::RecordedRequest> requests = service.requests();
            for (; listed < requests.size(); ++listed) {
                const tindral::test::RecordedRequest &request = requests.at(listed);
                std::printf("%s %s %s\n", hostName(request.host), request.method.constData(), qPrintable(request.path));
            }
            std::fflush(stdout);
        }
        std::printf("fake service stopping (signal %d)\n", received);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fake service failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
