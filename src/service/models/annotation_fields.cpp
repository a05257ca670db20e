#include "service/models/annotation_fields.h"

namespace tindral::annotations {

// Every model that takes these updates stores their columns, so each one replaces a value the row
// already holds, in its place: the order of the updates below changes nothing.

Companion withUpdates(Companion row, const BookmarkRowUpdates &updates)
{
    fields::replaceColumn(row, u"delete_yn", updates.deleteYnUpdated);
    fields::replaceColumn(row, u"is_pushed", updates.isPushedUpdated);
    fields::replaceColumn(row, u"sync_time", updates.syncTimeUpdated);
    fields::replaceColumn(row, u"updated_at", updates.updatedAtUpdated);
    return row;
}

Companion withUpdates(Companion row, const HighlightRowUpdates &updates)
{
    fields::replaceColumn(row, u"color", updates.colorUpdated);
    fields::replaceColumn(row, u"memo", updates.memoUpdated);
    return withUpdates(std::move(row),
                       BookmarkRowUpdates{.deleteYnUpdated = updates.deleteYnUpdated,
                                          .isPushedUpdated = updates.isPushedUpdated,
                                          .syncTimeUpdated = updates.syncTimeUpdated,
                                          .updatedAtUpdated = updates.updatedAtUpdated});
}

Companion withUpdates(Companion row, const PdfBookmarkRowUpdates &updates)
{
    fields::replaceColumn(row, u"delete_yn", updates.deleteYnUpdated);
    fields::replaceColumn(row, u"is_pushed", updates.isPushedUpdated);
    fields::replaceColumn(row, u"updated", updates.updatedUpdated);
    return row;
}

} // namespace tindral::annotations
