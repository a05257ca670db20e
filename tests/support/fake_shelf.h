#pragma once

// The shelf page's side of the fake service: the library header with the fields the page shows,
// its pictures on the install host, the link-shortening route, and an outage switch under which
// every API route answers 503, as the offline shelf meets it.
//
//   FakeShelf shelf;
//   shelf.libraryInfo = libraryHeader(service, {.paid = true, .goalStatus = "PROG"});
//   answerShelf(service, shelf);
//   ApiOutage outage(service);
//   outage.set(true); // the client marks the service unavailable at its next call

#include "support/fake_service.h"

#include <QJsonObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace tindral::test {

inline constexpr auto kLibraryInfoPath = "/v3/library/info/";
inline constexpr auto kShortLinksPath = "/v1/shortLinks";
// The link-shortening service's host: the user-action host of the fake.
inline constexpr FakeHost kShortLinkHost = FakeHost::userAct;
inline constexpr auto kAvatarPath = "/shelf/avatar.png"; // blue
inline constexpr auto kBackgroundPath = "/shelf/background.png"; // red
inline constexpr auto kFavoriteThumbPath = "/shelf/favorite.png"; // blue

struct LibraryHeader
{
    qint64 librarySeq = 90321;
    QString nickname = QStringLiteral("책벌레");
    bool paid = false;
    bool preReader = false;
    bool pictures = true; // avatar, background and favourite thumbnail on the fake
    std::optional<qint64> followers;
    std::optional<qint64> followings;
    std::optional<qint64> goalCount = 3; // none: no goal
    QString goalStatus = QStringLiteral("PROG");
    std::optional<QString> favoriteName = QStringLiteral("작은 아씨들");
};

// The reply of the library info call for that header.
[[nodiscard]] QJsonObject libraryHeader(const FakeService &service, const LibraryHeader &header = {});

struct FakeShelf
{
    QJsonObject libraryInfo; // empty: the plain member's header of answerMember
    // The reply's "shortLink"; none: the reply has none.
    std::optional<QString> shortLink = QStringLiteral("https://share.example/s/AbCd");
    int shortLinkStatus = 200;
};

// The header (when given), the pictures and the link-shortening route.
void answerShelf(FakeService &service, const FakeShelf &shelf = {});

// Every route of the API hosts (both API hosts and the user-action host) answers 503 while on;
// the web pages and the install host stay up.
class ApiOutage
{
public:
    explicit ApiOutage(FakeService &service);
    void set(bool on) { m_on->store(on); }
    // Returns the new state.
    bool toggle()
    {
        bool was = m_on->load();
        while (!m_on->compare_exchange_weak(was, !was)) {
        }
        return !was;
    }
    [[nodiscard]] bool isOn() const { return m_on->load(); }

private:
    std::shared_ptr<std::atomic<bool>> m_on = std::make_shared<std::atomic<bool>>(false);
};

} // namespace tindral::test
