#pragma once

// Whether closing a viewer window asks the member for a review: only above half of the book
// read, only while the member has not switched the prompt off, and only once 90 days have
// passed since the member last chose to be asked later.

#include "service/container/container.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace tindral {
class OpenBookHost;
}

namespace tindral::storage {
class PrefHelper;
}

namespace tindral::library {

class ReviewPrompt final
{
public:
    // The prompt needs more than this many percent read.
    static constexpr qint64 kViewPercentAbove = 50;
    static constexpr qint64 kDaysBetweenPrompts = 90;

    // `flag` is the stored show_review_popup text (none: not stored), `date` the stored
    // show_review_popup_date text; a date that does not read is logged and counts as none.
    [[nodiscard]] static bool shouldAsk(const std::optional<QString> &flag, const std::optional<QString> &date,
                                        std::optional<qint64> viewPercent, const QDateTime &now);
    // The same from the preference store.
    [[nodiscard]] static bool shouldAsk(const storage::PrefHelper &prefs, std::optional<qint64> viewPercent,
                                        const QDateTime &now);

    // The viewer's close path: asks the host that opened the viewer when shouldAsk says so. A
    // host that has gone is logged and skipped. Never throws.
    static QCoro::Task<void> checkReviewPopup(Container &container, std::weak_ptr<OpenBookHost> host,
                                              std::optional<qint64> viewPercent);
};

} // namespace tindral::library
