#pragma once

// Books the fake service lets a member download, one for each way the client stores content:
// an EPUB unpacked into books/epub/<id>, a PDF kept whole as books/pdf/<id>.pdf, and an episode
// of a picture serial unpacked into books/image. The packages are written at start into a
// folder of the caller's and served by the install host, behind the two calls a download makes
// first (adding the book to the library, asking for the package's address) and, for the books
// sold whole, the calls opening one from a page makes before it (summary, rights, transaction).
//
//   FakeBooks books(folder);
//   answerBookDownloads(service, books);

#include "support/fake_service.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace tindral::test {

struct FakeBook
{
    QString id;
    QString title;
    int fileTypeCode = 0; // the service's code
    QString episodeUuid; // empty for a book sold whole

    // The book as a page hands it to the client (the fields a download reads).
    [[nodiscard]] QJsonObject toJson() const;
};

class FakeBooks
{
public:
    // Writes the packages into `folder`; throws std::runtime_error when it cannot.
    explicit FakeBooks(QString folder);

    [[nodiscard]] static const QList<FakeBook> &all();
    // The package file of that book (the PDF itself for a PDF).
    [[nodiscard]] QString packagePath(const FakeBook &book) const;

private:
    QString m_folder;
};

// The open calls, the library call, the download information of each book or episode, and each
// package.
void answerBookDownloads(FakeService &service, const FakeBooks &books);

} // namespace tindral::test
