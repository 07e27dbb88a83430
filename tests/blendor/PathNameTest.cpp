/*
 * Checks the handling of paths as pure text: splitting them into four parts and joining them
 * again, placing a relative path below a base directory, and measuring a path against the length
 * limit. Nothing is normalised on the way, so "..", doubled backslashes and leading blanks
 * survive.
 */
#include <gtest/gtest.h>

#include "PathName.h"

namespace {

TEST(PathName, Split)
{
    // The directory runs up to and including the last slash or backslash, and the extension starts
    // at the last dot after it. So "a/b.c.d" splits into "a/", "b.c" and ".d", while "dir.d\\file"
    // has no extension. A drive must be a letter, hence "1:" ends up in the directory.
    struct Case {
        const char* path;
        const char* drive;
        const char* directory;
        const char* base;
        const char* extension;
    } cases[] = {
        {"C:\\dir\\sub\\file.ini", "C:", "\\dir\\sub\\", "file", ".ini"},
        {"file", "", "", "file", ""},
        {"a/b.c.d", "", "a/", "b.c", ".d"},
        {"\\\\server\\share\\x.ini", "", "\\\\server\\share\\", "x", ".ini"},
        {"C:rel.ini", "C:", "", "rel", ".ini"},
        {"dir.d\\file", "", "dir.d\\", "file", ""},
        {".ini", "", "", "", ".ini"},
        {"1:\\x", "", "1:\\", "x", ""},
    };
    for (const Case& c : cases) {
        PathParts parts = PathName::Split(c.path);
        EXPECT_EQ(parts.Drive, c.drive) << c.path;
        EXPECT_EQ(parts.Directory, c.directory) << c.path;
        EXPECT_EQ(parts.BaseName, c.base) << c.path;
        EXPECT_EQ(parts.Extension, c.extension) << c.path;
        // Works because each part keeps its own separator, colon or dot.
        EXPECT_EQ(PathName::Join(parts), c.path) << c.path;
    }
}

TEST(PathName, ResolveAgainstTheProgramDirectory)
{
    const std::string base = "Z:\\prog\\";
    // A drive or two leading backslashes leave the path as it is, even the drive-relative
    // "c:rel.ini". Two forward slashes do not count as such a start.
    struct Case {
        const char* path;
        const char* resolved;
    } cases[] = {
        {"a.ini", "Z:\\prog\\a.ini"},
        {"sub\\a.ini", "Z:\\prog\\sub\\a.ini"},
        {"..\\a.ini", "Z:\\prog\\..\\a.ini"},
        {"\\top\\a.ini", "Z:\\prog\\\\top\\a.ini"}, // a single backslash still lands below
        {"C:\\abs\\a.ini", "C:\\abs\\a.ini"},
        {"c:rel.ini", "c:rel.ini"},
        {"\\\\server\\share\\a.ini", "\\\\server\\share\\a.ini"},
        {"//server/share/a.ini", "Z:\\prog\\//server/share/a.ini"},
        {"", "Z:\\prog\\"},
        {" a.ini", "Z:\\prog\\ a.ini"},
    };
    for (const Case& c : cases) EXPECT_EQ(PathName::Resolve(base, c.path), c.resolved) << c.path;
}

TEST(PathName, ResolvingNeverCutsALongPath)
{
    // The result has 8 + 300 + 4 = 312 characters. Resolve returns it whole, and the caller has to
    // ask TooLong.
    const std::string longName(300, 'x');
    const std::string resolved = PathName::Resolve("Z:\\prog\\", longName + ".ini");
    EXPECT_EQ(resolved, "Z:\\prog\\" + longName + ".ini");
    EXPECT_TRUE(PathName::TooLong(resolved));
    EXPECT_FALSE(PathName::TooLong(std::string(259, 'a')));
    EXPECT_TRUE(PathName::TooLong(std::string(260, 'a')));
}

TEST(PathName, ALengthCountsTheSystemsCharacters)
{
    // Greek letters held by their notation are one character each, an emoji two (UTF-16).
    std::string greek;
    // Each notation takes eight bytes here but counts as one, so 259 of them still fit.
    for (int i = 0; i < 259; ++i) greek += "<U+03A9>";
    EXPECT_FALSE(PathName::TooLong(greek));
    EXPECT_TRUE(PathName::TooLong(greek + "a"));
    std::string emoji;
    // 129 emoji make 258 units; "a" brings them to 259, the longest accepted length, and "ab" to
    // 260.
    for (int i = 0; i < 129; ++i) emoji += "<U+1F600>";
    EXPECT_EQ(PathName::Length(emoji + "a"), 259u);
    EXPECT_TRUE(PathName::TooLong(emoji + "ab"));
}

} // namespace
