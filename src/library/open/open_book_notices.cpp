/*
 * Builds the content of the open-book flow's dialogs as PromptNotice values and shows nothing
 * itself. openBookNotice turns an enum value into a fixed notice, while the functions after it
 * cover the over-limit prompt and the notices whose text arrives at run time. Nearly all of them
 * go through two private helpers that fill in the button titles and the modal type. Nothing is
 * kept between calls, so they may come in any order.
 */
#include "library/open/open_book_notices.h"

using namespace Qt::StringLiterals;

namespace tindral::library {
namespace {

// These strings are built during static initialisation, so the functions below must not be called
// from another source file's static initialiser, where the strings may not exist yet.
const QString kConfirm = u"확인"_s;
const QString kUsageTitle = u"이용 안내"_s;
const QString kDownloadTitle = u"다운로드 안내"_s;
const QString kRestrictedTitle = u"도서 이용 제한"_s;
const QString kLimitTitle = u"다운로드 제한 안내"_s;
const QString kAlreadyDownloaded = u"이미 다운로드 완료된 도서입니다."_s;
// Ends in a blank line because both limit notices append their own advice directly. The u prefix
// and the _s suffix apply to the whole joined literal, so the middle pieces need neither.
const QString kLimitIntro = u"파고라문고는 콘텐츠 보호를 위해\n24시간 내 많은 다운로드가 발생하는 경우\n"
                            "일시적으로 다운로드를 제한하고 있습니다.\n\n"_s;

// Leaving out the last argument makes the notice dismissible; a notice that must not be has to
// pass false.
PromptNotice oneButton(QString name, QString title, QString message, bool barrierDismissible = true)
{
    // Designated initialisers must follow the order in which PromptNotice declares its fields, so
    // a new field has to be inserted at its matching place.
    return PromptNotice{.name = std::move(name),
                        .title = std::move(title),
                        .message = std::move(message),
                        .type = PromptModalType::primaryOneButton,
                        .confirmButtonTitle = kConfirm,
                        .cancelButtonTitle = std::nullopt,
                        .barrierDismissible = barrierDismissible};
}

// "취소" and "확인" of equal widths, each closing with its answer.
PromptNotice twoButtons(QString name, QString title, QString message, bool barrierDismissible)
{
    // barrierDismissible has no default here, so each two-button notice states its choice: the
    // partly… notices pass false, the over-limit one true.
    return PromptNotice{.name = std::move(name),
                        .title = std::move(title),
                        .message = std::move(message),
                        .type = PromptModalType::primaryTwoButton,
                        .confirmButtonTitle = kConfirm,
                        .cancelButtonTitle = u"취소"_s,
                        .barrierDismissible = barrierDismissible};
}

} // namespace

// Each notice carries its enumerator's spelling as its name, which tells apart notices with
// identical texts. The switch has no default, so a compiler can warn when a new enumerator lacks a
// case.
PromptNotice openBookNotice(OpenBookNotice name)
{
    switch (name) {
    case OpenBookNotice::mobileOnly:
        return oneButton(u"mobileOnly"_s, kUsageTitle,
                         u"이 도서는 모바일 앱 전용 도서입니다.\n내서재에 도서가 담겼습니다.\n"
                         "앱에서 편하게 이어서 읽어보세요."_s);
    case OpenBookNotice::oneBookPlan:
        return oneButton(u"oneBookPlan"_s, kRestrictedTitle,
                         u"이용 중인 구독권은 열람 가능한 도서 수의 제한이 있으므로 한 권씩 다운로드해 주세요"_s);
    case OpenBookNotice::alreadyDownloaded:
        return oneButton(u"alreadyDownloaded"_s, kDownloadTitle, kAlreadyDownloaded, false);
    case OpenBookNotice::concurrentReading:
        return oneButton(u"concurrentReading"_s, u"동시 열람 안내"_s,
                         u"회원님의 아이디로 다른 기기에서 이 도서를 읽고 있습니다.\n"
                         "다른 기기에서 읽기를 종료한 뒤 이 기기에서 이어서 읽어주세요."_s,
                         false);
    // Written out in full because the helpers fix the confirm title to kConfirm, and this question
    // needs its own wording on both buttons.
    case OpenBookNotice::adultVerification:
        return PromptNotice{.name = u"adultVerification"_s,
                            .title = u"성인인증 안내"_s,
                            .message = u"이 도서는 성인만 이용가능한 콘텐츠입니다.\n19세 이상이신가요?"_s,
                            .type = PromptModalType::primaryTwoButton,
                            .confirmButtonTitle = u"네, 성인입니다."_s,
                            .cancelButtonTitle = u"아니오"_s,
                            .barrierDismissible = true};
    case OpenBookNotice::businessRestriction:
        return oneButton(u"businessRestriction"_s, u"콘텐츠 이용 제한"_s,
                         u"기업 및 소속 단체의 요청으로 열람이 제한된 콘텐츠입니다."_s);
    case OpenBookNotice::emailCertification:
        return oneButton(u"emailCertification"_s, u"이메일 인증 안내"_s,
                         u"서비스 이용을 위해 이메일 인증이 필요합니다.\n인증 후 책을 열람 하실 수 있어요."_s);
    case OpenBookNotice::suspendedSubscription:
        return oneButton(u"suspendedSubscription"_s, kUsageTitle,
                         u"3개월간 도서를 읽지 않아 \n구독 권한이 정지 되었습니다.\n"
                         "이메일 인증 후 도서를 열람하실 수 있어요."_s);
    case OpenBookNotice::downloadLimitVerification:
        return oneButton(u"downloadLimitVerification"_s, kLimitTitle,
                         kLimitIntro + u"추가 다운로드가 바로 필요한 경우\n본인인증이 필요합니다."_s);
    case OpenBookNotice::downloadLimit:
        return oneButton(u"downloadLimit"_s, kLimitTitle,
                         kLimitIntro
                             + u"일정 시간(최대 1일)이 지난 후 이용해 주세요.\n관련하여 궁금하신 부분은\n"
                               "고객센터 > 1:1 문의로 연락주시기 바랍니다."_s);
    case OpenBookNotice::episodeInfoFailed:
        return oneButton(u"episodeInfoFailed"_s, kUsageTitle,
                         u"에피소드 정보를 불러오는 중 문제가 발생했습니다.\n잠시 후 다시 시도해주세요."_s, false);
    case OpenBookNotice::permissionCheckFailed:
        return oneButton(u"permissionCheckFailed"_s, u"권한 확인 안내"_s,
                         u"다운로드 권한을 확인하는데 \n잠시 문제가 생겼습니다.\n"
                         "잠시 후 다시 시도해주세요.문제가 지속되면 고객센터로 문의 부탁드립니다."_s,
                         false);
    // Differs from alreadyDownloaded in its name alone.
    case OpenBookNotice::episodeAlreadyDownloaded:
        return oneButton(u"episodeAlreadyDownloaded"_s, kDownloadTitle, kAlreadyDownloaded, false);
    case OpenBookNotice::nothingToDownload:
        return oneButton(u"nothingToDownload"_s, kDownloadTitle, u"모든 회차가 이미 다운로드 되었습니다."_s, false);
    case OpenBookNotice::minorSeriesRestriction:
        return oneButton(u"minorSeriesRestriction"_s, u"도서 이용 제한."_s,
                         u"회원님은 만 19세 미만 계정으로,\n해당 시리즈의 성인 도서 열람이\n불가능합니다."_s, false);
    case OpenBookNotice::partlyDownloaded:
        return twoButtons(u"partlyDownloaded"_s, kDownloadTitle,
                          u"이미 다운로드된 회차를 제외하고\n나머지 회차를 이어서 다운로드합니다.\n"_s, false);
    case OpenBookNotice::partlyRefused:
        return twoButtons(u"partlyRefused"_s, kDownloadTitle,
                          u"일부 회차는 다운로드할 수 없습니다. \n이외 회차의 다운로드를 진행하시겠어요?"_s, false);
    // Same title and text as businessRestriction, but not dismissible.
    case OpenBookNotice::seriesBusinessRestriction:
        return oneButton(u"seriesBusinessRestriction"_s, u"콘텐츠 이용 제한"_s,
                         u"기업 및 소속 단체의 요청으로 열람이 제한된 콘텐츠입니다."_s, false);
    case OpenBookNotice::seriesAdultOnly:
        return oneButton(u"seriesAdultOnly"_s, kUsageTitle, u"이 도서는 성인만 이용가능한 콘텐츠입니다."_s, false);
    // Starts from the single-book notice, so edits to its texts and buttons carry over; only the
    // name and the dismissal differ. The braces keep the local variable from blocking any case
    // added below.
    case OpenBookNotice::seriesAdultVerification: {
        PromptNotice notice = openBookNotice(OpenBookNotice::adultVerification);
        notice.name = u"seriesAdultVerification"_s;
        notice.barrierDismissible = false;
        return notice;
    }
    }
    // Reached only by a value without a case, which is undefined behaviour, so every new
    // enumerator needs its own return above.
    Q_UNREACHABLE();
}

// The 30 is plain text and nothing here counts items, so it must be kept in step with the limit
// the caller applies.
PromptNotice overLimitNotice()
{
    return twoButtons(u"overLimit"_s, kDownloadTitle,
                      u"최대 30개까지 한 번에 다운로드 가능합니다.\n초과 수량을 제외하고 다운로드 합니다."_s, true);
}

// The title depends on an exact match: only a message identical to kNoEbookMessage gets the
// download title, and a single differing space gives the restricted-use title instead.
PromptNotice messageNotice(const QString &message)
{
    const bool noEbook = message == QString::fromUtf8(noticetexts::kNoEbookMessage);
    return oneButton(u"message"_s, noEbook ? kDownloadTitle : kRestrictedTitle, message);
}

// The detail comes first and the retry advice follows on a new line, so an empty detail leaves a
// message that opens with a line break.
PromptNotice downloadErrorNotice(const QString &detail)
{
    return oneButton(u"downloadError"_s, kDownloadTitle, detail + u"\n문제가 지속되면 잠시 후 다시 시도해주세요."_s);
}

PromptNotice episodeDownloadFailedNotice(const QString &serverMessage)
{
    // oneButton always sets a confirm title, so it has to be cleared afterwards. The server's
    // message is passed on unchanged.
    PromptNotice notice = oneButton(u"episodeDownloadFailed"_s, u"책 다운로드 실패"_s, serverMessage);
    // The frame's own default title.
    notice.confirmButtonTitle = std::nullopt;
    return notice;
}

} // namespace tindral::library
