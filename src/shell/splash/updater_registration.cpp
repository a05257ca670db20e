/*
 * Builds the updater from the running version, the install host and a download folder, gives it
 * three callbacks, then hands it to the container. The offer callback answers whether to download,
 * the progress callback feeds a percentage to the splash state, and the downloaded callback tells
 * the user where the package was saved. The callbacks keep a reference to the container and look
 * up the dialog presenter when they run, so it need not be there yet at registration.
 */
#include "shell/splash/updater_registration.h"

#include "design/modal/dialog_presenter.h"
#include "platform/app_paths.h"
#include "platform/updater/appcast_updater.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "shell/state/splash_progress.h"
#include "shell/window/package_info.h"

#include <QStandardPaths>

#include <memory>

using namespace Qt::StringLiterals;

namespace tindral::shell {
namespace {

// Our own texts.
const QString kUpdateTitle = u"업데이트 안내"_s;
const QString kOfferMessage = u"새로운 버전(%1)이 있습니다.\n지금 내려받으시겠습니까?"_s;
const QString kOfferButton = u"내려받기"_s;
const QString kDownloadedMessage = u"업데이트 파일을 내려받았습니다.\n%1\n앱을 종료한 뒤 설치해주세요."_s;

QString downloadsFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Qt gives an empty path when it knows no such location; the temporary directory takes the
    // package then.
    return downloads.isEmpty() ? platform::tempDir() : downloads;
}

} // namespace

void registerUpdater(Container &container)
{
    const std::optional<ServiceHosts::Override> override = ServiceHosts::loadOverride();
    // The second field is true only when an override was loaded and it names an install host; an
    // override without a host gives false.
    const platform::UpdateOrigin origin{QUrl(ServiceHosts::installHost()),
                                        override && override->installHost.has_value()};
    auto updater
        = std::make_unique<platform::AppcastUpdater>(PackageInfo::current().version, origin, downloadsFolder());
    updater->setOffer([&container](platform::AppcastItem item) -> QCoro::Task<bool> {
        auto *presenter = container.find<design::DialogPresenter>();
        if (!presenter)
            co_return false;
        design::TextModalSpec spec;
        spec.title = kUpdateTitle;
        spec.subtitle = kOfferMessage.arg(item.version);
        spec.type = design::ModalType::primaryTwoButton;
        spec.confirmButtonTitle = kOfferButton;
        spec.barrierDismissible = false;
        const design::ModalResult answer = co_await presenter->showTextModal(spec);
        // Any other way the dialog ends counts as a refusal.
        co_return answer == design::ModalResult::confirmed;
    });
    updater->setDownloaded([&container](QString path) -> QCoro::Task<void> {
        // Logged before the presenter is looked up, so the path is on record even when no dialog
        // can be shown.
        PagoraLog::info(u"update package saved: "_s + path);
        auto *presenter = container.find<design::DialogPresenter>();
        if (!presenter)
            co_return;
        design::TextModalSpec spec;
        spec.title = kUpdateTitle;
        spec.subtitle = kDownloadedMessage.arg(path);
        spec.type = design::ModalType::primaryOneButton;
        spec.barrierDismissible = false;
        co_await presenter->showTextModal(spec);
    });
    updater->setProgress([&container](int percent) { container.read<FileDownloadPercentState>().setValue(percent); });
    container.put<platform::Updater>(std::move(updater));
}

} // namespace tindral::shell
