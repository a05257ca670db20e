/*
 * Turns the stored release notes into maps that QML can read and publishes them through the
 * entries property. Loading replaces the whole list at once and then signals the change, whether
 * or not the read succeeded.
 */
#include "shell/about/update_list_state.h"

#include "service/log/pagora_log.h"

#include <QStringList>
#include <QVariantMap>

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::shell::about {

QVariantList updateListEntries(const QList<storage::UpdateListModel> &list)
{
    QVariantList entries;
    for (const storage::UpdateListModel &entry : list) {
        // Both keys are set even when the entry lacks the value, so QML finds an empty text or
        // list.
        entries.append(QVariantMap{{u"version"_s, entry.version.value_or(QString())},
                                   {u"contentList"_s, QStringList(entry.contentList.value_or(QList<QString>()))}});
    }
    return entries;
}

UpdateListModalState::UpdateListModalState(storage::UpdateRepository repository, QObject *parent)
    : QObject(parent)
    , m_repository(std::move(repository))
{
}

void UpdateListModalState::loadUpdateList()
{
    try {
        m_entries = updateListEntries(m_repository.getUpdateList());
    } catch (const std::exception &e) {
        PagoraLog::debug(u"loadUpdateList failed: "_s + QString::fromUtf8(e.what()));
        // Drops the entries of an earlier load, so a failed reload does not leave old notes
        // showing.
        m_entries.clear();
    }
    Q_EMIT entriesChanged();
}

} // namespace tindral::shell::about
