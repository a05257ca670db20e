#pragma once

#include <QString>

namespace tindral {

class FileUtil final
{
public:
    FileUtil() = delete;

    // Deletes a file or a folder with its whole content. Never fails to its caller: a failure
    // is logged, so a clean-up loop goes on past one undeletable entry.
    static void removeFile(const QString &path);
};

} // namespace tindral
