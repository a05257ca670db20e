#pragma once

#include <QList>
#include <QString>

namespace tindral::platform {

struct FontEntry
{
    QString name; // the file's base name
    QString path; // absolute path of the font file
    friend bool operator==(const FontEntry &, const FontEntry &) = default;
};

// The TrueType and OpenType files below fontFolders(), by name (a name found twice keeps its
// first file, in folder order); a file whose real place is outside its folder is left out. Listed
// on first use and kept; listed again only when the folder list itself has changed since. UI
// thread only.
[[nodiscard]] QList<FontEntry> installedFonts();

} // namespace tindral::platform
