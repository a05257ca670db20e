#pragma once

// The open-source packages of the build, generated at build time from the Debian packages of
// the libraries the client loads and the npm packages of its bundled assets.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tindral::ui {

inline constexpr auto kOssLicensesResource = ":/tindral/oss_licenses.json";

struct Package
{
    QString name;
    QString description;
    std::optional<QString> homepage;
    std::optional<QString> repository;
    QStringList authors;
    QString version;
    QString license; // the licence text
    bool isMarkdown = false; // whether the licence text is Markdown
    bool isSdk = false; // part of the UI toolkit's own SDK
    QStringList dependencies; // names of the packages it needs

    // The address the licence list shows: the repository, else the homepage, else "".
    [[nodiscard]] QString link() const;

    bool operator==(const Package &) const = default;
};

// The generated list, in the order the build wrote it. Empty when the resource is missing.
[[nodiscard]] QList<Package> ossLicenses();
// Sorted by name in ascending order of character codes (upper case before lower case).
[[nodiscard]] QList<Package> sortedByName(QList<Package> packages);

} // namespace tindral::ui
