#pragma once

// The list dialogs and the shelf tutorial, shown through the dialog presenter. Each call returns
// once its dialog has closed.

#include "design/modal/dialog_presenter.h"
#include "design/tokens/custom_assets.h"
#include "ui/dialogs/tutorial_sequence.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace tindral::ui {

class EpisodeListSource;

inline constexpr auto kListModalComponent = "qrc:/qt/qml/Tindral/Ui/ListModal.qml";
inline constexpr auto kEpisodeListModalComponent = "qrc:/qt/qml/Tindral/Ui/EpisodeListModal.qml";
inline constexpr auto kTutorialModalComponent = "qrc:/qt/qml/Tindral/Ui/TutorialModal.qml";
// The tutorial's barrier: black at 80 %, and a click on it does not close the tour.
inline constexpr QRgb kTutorialBarrierColor = 0xCC000000;

// One menu row: a themed icon (it follows the theme while the dialog is open) and its title.
struct ListModalItem
{
    design::AssetToken icon = design::AssetToken::arrowRight24;
    QString title;
    int iconSize = 24;
};

// The menu dialog over the default, dismissible barrier. A row click closes it.
[[nodiscard]] design::ModalSpec listModalSpec(const QList<ListModalItem> &items);
// The index of the clicked row; nothing when the close button, the barrier or Escape closed it.
// The caller runs the row's action after this returns, so the menu is gone first.
QCoro::Task<std::optional<int>> showListModal(design::DialogPresenter &presenter, QList<ListModalItem> items);

// The episode picker over the default barrier. Rows come live from source (which must outlive
// the dialog); a row click reaches source's itemTapped and leaves the dialog open.
[[nodiscard]] design::ModalSpec episodeListModalSpec(EpisodeListSource &source);
QCoro::Task<void> showEpisodeListModal(design::DialogPresenter &presenter, EpisodeListSource &source);

// The shelf tutorial over its own barrier; its counters live as long as the dialog.
QCoro::Task<void> showTutorialModal(design::DialogPresenter &presenter, TutorialSequence::Delay delay = {});

} // namespace tindral::ui
