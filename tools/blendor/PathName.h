#pragma once
// Windows path names as the tool splits, joins and resolves them (8-bit text, both
// slash kinds, drive letters, network paths).

#include <string>

struct PathParts {
    std::string Drive;     // "C:" or empty
    std::string Directory; // up to and including the last backslash or slash
    std::string BaseName;  // up to the last dot after the directory
    std::string Extension; // from that dot on
};

class PathName {
public:
    // The longest path the system's file functions take without the long-path prefix, as the
    // profile functions are called (MAX_PATH less the zero), in the system's characters.
    static constexpr size_t kMaxLength = 259;

    static PathParts Split(const std::string& path);
    // Adds a backslash after a directory that lacks one and a dot before an extension that lacks one.
    static std::string Join(const PathParts& parts);
    // A path with a drive or a network path stays as it is; any other lands under base,
    // a directory ending in a backslash. Nothing is cut: see TooLong.
    static std::string Resolve(const std::string& baseDirectory, const std::string& path);
    static std::string DriveAndDirectory(const std::string& path);
    // A character written in its notation (see TextEncoding) is one character, or two
    // beyond the basic plane, as the system counts them.
    static size_t Length(const std::string& path);
    static bool TooLong(const std::string& path) { return Length(path) > kMaxLength; }
};
