#pragma once

// `_UpdateListModalState`: the release notes that ship with the client, as the update history
// dialog shows them.

#include "storage/update_repository.h"

#include <QObject>
#include <QVariantList>

namespace tindral::shell::about {

// One map per entry: "version" (text) and "contentList" (list of texts), in display order.
[[nodiscard]] QVariantList updateListEntries(const QList<storage::UpdateListModel> &list);

class UpdateListModalState final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
public:
    explicit UpdateListModalState(storage::UpdateRepository repository = storage::UpdateRepository(),
                                  QObject *parent = nullptr);

    [[nodiscard]] QVariantList entries() const { return m_entries; }
    // An asset that cannot be read leaves the list empty; the member is not told.
    void loadUpdateList();

Q_SIGNALS:
    void entriesChanged();

private:
    storage::UpdateRepository m_repository;
    QVariantList m_entries;
};

} // namespace tindral::shell::about
