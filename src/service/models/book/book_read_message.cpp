/*
 * Finds the Korean message to show for a result code about reading a book. The lookup is by exact
 * text in a fixed table, and a code without an entry gives no message.
 */
#include "service/models/book/book_read_message.h"

#include <QHash>

namespace tindral {

std::optional<QString> bookReadMessage(const QString &code)
{
    // Built on the first call and shared by later ones. The codes are strings, so sign and leading
    // zero count: "01" and "-01" are separate entries with the same message, while "1" finds
    // nothing.
    static const QHash<QString, QString> table{
        {QStringLiteral("01"), QStringLiteral("정기구독 회원 전용입니다")},
        {QStringLiteral("-01"), QStringLiteral("정기구독 회원 전용입니다")},
        {QStringLiteral("-02"), QStringLiteral("종이책 정기구독 회원 전용입니다")},
        {QStringLiteral("-03"), QStringLiteral("종이책 전용도서를 열람할 수 없습니다")},
        {QStringLiteral("-40"), QStringLiteral("서비스를 하지 않는 책입니다")},
        {QStringLiteral("-41"), QStringLiteral("전자책을 제공하지 않는 책입니다")},
        {QStringLiteral("-42"), QStringLiteral("기업 전용 책입니다")},
        {QStringLiteral("-43"),
         QStringLiteral("이용 중인 구독권은 19금 및 판타지/무협/로맨스 등의\n장르 콘텐츠를 열람하실 수 없습니다")},
        {QStringLiteral("-44"), QStringLiteral("19금 콘텐츠는 열람할 수 없습니다")},
        {QStringLiteral("-45"),
         QStringLiteral("기업회원으로 이용하시는 경우, 출판사의\n요청으로 해당 콘텐츠 열람이 제한됩니다")},
        {QStringLiteral("-46"),
         QStringLiteral("보유하신 이용권으로는 이벤트 지정 도서만 이용이 가능합니다\n정기 구독을 통해 모든 도서를 "
                        "무제한으로 열람하세요")},
        {QStringLiteral("-50"), QStringLiteral("이메일 인증이 필요 합니다")},
        {QStringLiteral("-51"), QStringLiteral("구독 권한 정지")},
        {QStringLiteral("-99"), QStringLiteral("일시적인 오류가 발생했습니다")},
    };
    const auto it = table.constFind(code);
    // The empty result leaves it to the caller what to do with an unlisted code, such as "00".
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace tindral
