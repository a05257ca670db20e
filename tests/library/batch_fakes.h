#pragma once

// What the batch-download tests share: the open-flow client (real preferences and database, the
// real network state and HTTP client against the fake service, recording overlays, web view and
// dialogs, the manual clock) with the fake's batch catalogue and a signed-in member number.

#include "library/download/book_download_state_notifier.h"
#include "library/download/download_info_body_state.h"
#include "library/open/open_book_flow.h"
#include "shell/session/member_state.h"
#include "support/fake_batch.h"
#include "support/open_fakes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace tindral::test {

inline const QString kMemberSeq = QStringLiteral("41017");
// The page call after each item of a queued run, as the controller receives it.
inline const QString kEpisodeListCall = QStringLiteral(
    R"(webview.callPageFunction callAppCallback ["{\"name\":\"webviewVisibility\",\"data\":[\"GET_BOOK_EPISODE_LIST\"]}"])");
inline const QString kNoLoginToast = QStringLiteral("overlay.toast 로그인 정보가 없습니다");

inline QString downloadedToast(int count)
{
    return QStringLiteral("overlay.toast %1권의 도서를 다운로드했습니다.").arg(count);
}

struct BatchFixture : OpenFixture
{
    explicit BatchFixture(const FakeMember &member = {}, bool scriptedDialogs = true)
        : OpenFixture(member, scriptedDialogs)
    {
        prefs->setMemberSeq(kMemberSeq);
        awaitTask(container.read<shell::MemberPremiumStateNotifier>().getMemberPremium());
    }

    // Readable PDF books, not stored, each added to the catalogue.
    QStringList addBooks(int count, int first = 501)
    {
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            const QString id = QString::number(first + i);
            batch.add({.id = id});
            ids.append(id);
        }
        return ids;
    }
    // A series book and its readable volumes.
    QStringList addSeries(const QString &id, int volumes, int first)
    {
        const QStringList ids = addBooks(volumes, first);
        batch.add({.id = id, .seriesType = 1, .volumes = ids});
        return ids;
    }
    void store(const QString &id)
    {
        BookModel book(id);
        book.fileTypeCode = FileTypeCode::pdf;
        database().saveBook(book);
    }
    void storeEpisode(const QString &bookId, const QString &uuid)
    {
        EpisodeModel episode;
        episode.episodeUuid = uuid;
        episode.bookId = bookId;
        episode.book = BookModel(bookId);
        database().saveEpisode(episode);
    }
    [[nodiscard]] qsizetype downloadsOf(const QString &id) const
    {
        return requestsTo(FakeHost::apis, QStringLiteral("/v3/viewer/download/%1/").arg(id));
    }
    // A run that takes its items again and again never yields: after `pageCalls` page calls the
    // member number goes, so that such a run stops at its next item and the test can fail.
    void stopRunAfter(int pageCalls)
    {
        webview.onCall = [this, pageCalls, seen = 0](const QString &name) mutable {
            if (name == QLatin1String("webview.callPageFunction") && ++seen >= pageCalls)
                prefs->setMemberSeq(QString());
        };
    }
    [[nodiscard]] QStringList toasts() const { return calls.filter(QStringLiteral("overlay.toast")); }
    library::DownloadInfoBodyOpenState &body() { return container.read<library::DownloadInfoBodyOpenState>(); }

    FakeBatch batch{service};
};

// Plain book requests, as a page lists them.
inline QList<std::shared_ptr<DownloadBookModel>> bookRequests(const QStringList &ids)
{
    QList<std::shared_ptr<DownloadBookModel>> items;
    for (const QString &id : ids)
        items.append(std::make_shared<DownloadBookModel>(DownloadBookModel::request(id)));
    return items;
}

// The books as the service describes them, ready for the queue.
inline QList<library::DownloadItem> queuedBooks(const QStringList &ids)
{
    QList<library::DownloadItem> items;
    for (const QString &id : ids)
        items.append(std::make_shared<BookModel>(BookModel::fromJson(FakeBatchBook{.id = id}.toJson())));
    return items;
}

} // namespace tindral::test
