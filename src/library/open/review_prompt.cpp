/*
 * Decides whether a review is due and, if so, has the host show the prompt. checkReviewPopup takes
 * the preference store and the clock from the container, one shouldAsk reads the two stored texts,
 * and the other decides from plain values alone. The checks run from the member's refusal over the
 * percent read to the date, and the first that fails ends the matter.
 */
#include "library/open/review_prompt.h"

#include "library/open/open_book_flow.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/open_book_host.h"
#include "storage/pref_helper.h"

#include <QStringList>

#include <chrono>

using namespace Qt::StringLiterals;

namespace tindral::library {
namespace {

constexpr std::chrono::hours kDay{24};

// Only these exact spellings switch the prompt off; a missing flag, an empty text or "FALSE"
// leaves it on.
bool readsAsNo(const std::optional<QString> &flag)
{
    return flag && QStringList{u"N"_s, u"n"_s, u"false"_s}.contains(*flag);
}

// The stored form first (a blank between date and time, milliseconds), then any ISO 8601 text.
std::optional<QDateTime> readDate(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(*text, u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        PagoraLog::info(u"show_review_popup_date is not a date-time and counts as none: "_s + *text);
        return std::nullopt;
    }
    return parsed;
}

} // namespace

bool ReviewPrompt::shouldAsk(const std::optional<QString> &flag, const std::optional<QString> &date,
                             std::optional<qint64> viewPercent, const QDateTime &now)
{
    PagoraLog::debug(u"checkReviewPopup "_s + (readsAsNo(flag) ? u"false"_s : u"true"_s) + u' '
                     + date.value_or(u"null"_s));
    if (readsAsNo(flag))
        return false;
    // An unknown percent counts as 0. The bound itself is excluded: 50 does not ask, 51 may.
    if (viewPercent.value_or(0) <= kViewPercentAbove)
        return false;
    const std::optional<QDateTime> postponed = readDate(date);
    if (!postponed)
        return true;
    // Elapsed time, not calendar days, and the division drops the remainder: 89 days and 23 hours
    // give 89 and stay silent, exactly 90 days ask. A stored date in the future gives zero or
    // less, so it does not ask either.
    const qint64 wholeDays = postponed->msecsTo(now) / std::chrono::milliseconds(kDay).count();
    return wholeDays >= kDaysBetweenPrompts;
}

bool ReviewPrompt::shouldAsk(const storage::PrefHelper &prefs, std::optional<qint64> viewPercent, const QDateTime &now)
{
    return shouldAsk(prefs.getString(storage::prefkeys::showReviewPopup),
                     prefs.getString(storage::prefkeys::showReviewPopupDate), viewPercent, now);
}

QCoro::Task<void> ReviewPrompt::checkReviewPopup(Container &container, std::weak_ptr<OpenBookHost> host,
                                                 std::optional<qint64> viewPercent)
{
    try {
        const storage::PrefHelper *prefs = container.find<storage::PrefHelper>();
        if (!prefs || !shouldAsk(*prefs, viewPercent, container.read<OpenFlowTiming>().now()))
            co_return;
        // The shared pointer stays in this coroutine's frame, so the host lives until its popup
        // task has finished.
        const std::shared_ptr<OpenBookHost> asked = host.lock();
        if (!asked) {
            PagoraLog::info(u"showReviewPopup skipped: the screen that opened the viewer is no longer mounted"_s);
            co_return;
        }
        QCoro::Task<void> showing = asked->showReviewPopup();
        co_await std::move(showing);
    } catch (const std::exception &e) {
        PagoraLog::info(u"showReviewPopup error: "_s + QString::fromUtf8(e.what()));
    }
}

} // namespace tindral::library
