/*
 * Takes path strings apart and puts them together again, purely as text; the disk is not
 * consulted. Split does the groundwork for Resolve, which splits both of its paths and hands a mix
 * of their parts to Join, and for DriveAndDirectory, which keeps the first two parts. Nothing is
 * stored between calls.
 */
#include "PathName.h"

#include "TextEncoding.h"

namespace {
bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsSlash(char c)
{
    return c == '\\' || c == '/';
}
} // namespace

// "C:\dir\a.b.txt" gives "C:", "\dir\", "a.b" and ".txt".
PathParts PathName::Split(const std::string& path)
{
    PathParts parts;
    size_t pos = 0;
    if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') {
        parts.Drive = path.substr(0, 2);
        pos = 2;
    }
    size_t lastSlash = path.find_last_of("\\/");
    size_t nameStart = pos;
    if (lastSlash != std::string::npos && lastSlash >= pos) {
        parts.Directory = path.substr(pos, lastSlash + 1 - pos);
        nameStart = lastSlash + 1;
    }
    std::string name = path.substr(nameStart);
    // Searched in the name alone, so a dot in a directory starts no extension; ".ini" has an empty
    // BaseName.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        parts.BaseName = name;
    } else {
        parts.BaseName = name.substr(0, dot);
        parts.Extension = name.substr(dot);
    }
    return parts;
}

std::string PathName::Join(const PathParts& parts)
{
    std::string path = parts.Drive + parts.Directory;
    if (!parts.Directory.empty() && !IsSlash(parts.Directory.back())) path += '\\';
    path += parts.BaseName;
    if (!parts.Extension.empty() && parts.Extension[0] != '.') path += '.';
    path += parts.Extension;
    return path;
}

std::string PathName::Resolve(const std::string& baseDirectory, const std::string& path)
{
    PathParts parts = Split(path);
    if (!parts.Drive.empty() || parts.Directory.compare(0, 2, "\\\\") == 0) return path;
    // Only the drive and directory of the base are used: without its closing slash, "C:\work"
    // would lose "work".
    PathParts base = Split(baseDirectory);
    PathParts resolved;
    resolved.Drive = base.Drive;
    resolved.Directory = base.Directory + parts.Directory;
    resolved.BaseName = parts.BaseName;
    resolved.Extension = parts.Extension;
    return Join(resolved);
}

std::string PathName::DriveAndDirectory(const std::string& path)
{
    PathParts parts = Split(path);
    return parts.Drive + parts.Directory;
}

size_t PathName::Length(const std::string& path)
{
    return TextEncoding::SystemLength(path);
}
