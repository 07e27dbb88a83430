/*
 * Decides from a file's properties whether replacing it could lose contents.
 */
#include "FileSystem.h"

bool FileSystem::HoldsData(const std::string& path)
{
    const FileProperties properties = Inspect(path);
    if (!properties.Found) return FileExists(path);
    return !properties.Folder && properties.Size > 0;
}
