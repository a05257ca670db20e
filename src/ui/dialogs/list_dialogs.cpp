/*
 * Describes three dialogs and runs them. Each show function fills a ModalSpec with a QML component
 * address and the properties it needs, hands it to the presenter and suspends until the dialog's
 * result arrives. Only the menu turns that result into a value; the episode picker and the
 * tutorial drop it and work through the object passed as a property.
 */
#include "ui/dialogs/list_dialogs.h"

#include "ui/dialogs/episode_list_source.h"

#include <QPointer>
#include <QVariantList>

#include <memory>

namespace tindral::ui {

namespace {

// Scans the asset table for the token; one without an entry gives an empty name.
QString assetField(design::AssetToken token)
{
    for (const design::AssetTokenInfo &info : design::assetTokenTable()) {
        if (info.token == token)
            return QString::fromLatin1(info.field);
    }
    return {};
}

} // namespace

design::ModalSpec listModalSpec(const QList<ListModalItem> &items)
{
    QVariantList rows;
    for (const ListModalItem &item : items) {
        rows.append(QVariantMap{{QStringLiteral("icon"), assetField(item.icon)},
                                {QStringLiteral("iconSize"), item.iconSize},
                                {QStringLiteral("title"), item.title}});
    }
    return {.component = QUrl(QString::fromLatin1(kListModalComponent)),
            .properties = {{QStringLiteral("items"), rows}}};
}

QCoro::Task<std::optional<int>> showListModal(design::DialogPresenter &presenter, QList<ListModalItem> items)
{
    const int count = int(items.size());
    design::ModalSpec spec = listModalSpec(items);
    QCoro::Task<QVariant> shown = presenter.showModal(std::move(spec));
    const QVariant result = co_await std::move(shown);
    // With three items, 2 comes back as 2 and 3 as nothing. An invalid result converts to 0, which
    // would look like a click on the first row, so validity and ok are tested along with the
    // range.
    bool ok = false;
    const int index = result.toInt(&ok);
    if (!result.isValid() || !ok || index < 0 || index >= count)
        co_return std::nullopt;
    co_return index;
}

design::ModalSpec episodeListModalSpec(EpisodeListSource &source)
{
    // The spec carries a bare pointer and does not keep the source alive. QML takes an object
    // property as a QObject pointer, hence the explicit type.
    return {.component = QUrl(QString::fromLatin1(kEpisodeListModalComponent)),
            .properties = {{QStringLiteral("source"), QVariant::fromValue<QObject *>(&source)}}};
}

QCoro::Task<void> showEpisodeListModal(design::DialogPresenter &presenter, EpisodeListSource &source)
{
    design::ModalSpec spec = episodeListModalSpec(source);
    QCoro::Task<QVariant> shown = presenter.showModal(std::move(spec));
    co_await std::move(shown);
}

QCoro::Task<void> showTutorialModal(design::DialogPresenter &presenter, TutorialSequence::Delay delay)
{
    // Deleted later: the view that binds to it goes with the event that closed the dialog.
    const std::unique_ptr<TutorialSequence, void (*)(TutorialSequence *)> sequence(
        new TutorialSequence(std::move(delay)), [](TutorialSequence *object) { object->deleteLater(); });
    // The spec only points to the sequence; its owner is the local above, which stays in the
    // coroutine frame until the dialog has closed.
    design::ModalSpec spec{.component = QUrl(QString::fromLatin1(kTutorialModalComponent)),
                           .properties = {{QStringLiteral("sequence"), QVariant::fromValue<QObject *>(sequence.get())}},
                           .barrierDismissible = false,
                           .barrierColor = QColor::fromRgba(kTutorialBarrierColor)};
    QCoro::Task<QVariant> shown = presenter.showModal(std::move(spec));
    co_await std::move(shown);
}

} // namespace tindral::ui
