#pragma once

#include <QString>

namespace tindral::platform {

// The application-support folder: where the database, books, readers and logs live.
// Created owner-only on first use. Tests redirect it with setAppSupportDirOverride.
[[nodiscard]] QString appSupportDir();
[[nodiscard]] QString tempDir();

void setAppSupportDirOverride(const QString &dir);

// The main web view's own profile folder (its cache, cookies and page storage), outside the
// application-support folder; the web cache reset deletes this folder and nothing else.
// Tests redirect it with setWebCacheDirOverride.
[[nodiscard]] QString webCacheDir();
void setWebCacheDirOverride(const QString &dir);

// Creates the folder (and parents) and narrows it to the owner. Returns false when it cannot.
bool ensureOwnerOnlyDir(const QString &dir);

} // namespace tindral::platform
