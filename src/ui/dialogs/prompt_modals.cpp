/*
 * Builds the specs of the prompt dialogs and reads back the results of two of them. Each spec
 * starts from specFor, which names only the component, so whatever a function does not set keeps
 * the ModalSpec default.
 */
#include "ui/dialogs/prompt_modals.h"

#include <QMetaType>

using namespace Qt::StringLiterals;

namespace tindral::ui {
namespace {

design::ModalSpec specFor(const char *component) { return {.component = QUrl(QString::fromLatin1(component))}; }

} // namespace

design::ModalSpec deviceRegisterModalSpec() { return specFor(kDeviceRegisterModalComponent); }

design::ModalSpec payModalSpec()
{
    design::ModalSpec spec = specFor(kPayModalComponent);
    spec.barrierColor = QColor::fromRgba(kPayBarrierColor);
    return spec;
}

design::ModalSpec reviewModalSpec()
{
    design::ModalSpec spec = specFor(kReviewModalComponent);
    // A click on the barrier does not close this dialog.
    spec.barrierDismissible = false;
    return spec;
}

design::ModalSpec resetModalSpec() { return specFor(kResetModalComponent); }

design::ModalSpec openLicenseModalSpec(std::optional<QVariantList> rows)
{
    design::ModalSpec spec = specFor(kOpenLicenseModalComponent);
    // An absent list leaves the property to the component, while an empty one is still passed on
    // as a value.
    if (rows)
        spec.properties.insert(u"packages"_s, *rows);
    return spec;
}

QCoro::Task<std::optional<bool>> showResetModal(design::DialogPresenter &presenter)
{
    QCoro::Task<QVariant> shown = presenter.showModal(resetModalSpec());
    const QVariant result = co_await std::move(shown);
    // Only a true or false from "확인" counts; anything else is no answer.
    if (result.typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return result.toBool();
}

QCoro::Task<std::optional<QString>> showOpenLicenseModal(design::DialogPresenter &presenter)
{
    QCoro::Task<QVariant> shown = presenter.showModal(openLicenseModalSpec());
    const QVariant result = co_await std::move(shown);
    // The type is tested because toString would also turn a number or an invalid result into a
    // string; an empty string still counts as an answer.
    if (result.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return result.toString();
}

} // namespace tindral::ui
