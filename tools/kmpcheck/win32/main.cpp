// kmpcheck: loads a key-definition file exactly as the drivers do and reports every problem
// with its line, and, if asked, writes the key-map listing.
//
//   kmpcheck FILE.kmp [--listing [OUT]]
//
// The listing goes to OUT, or to standard output (UTF-16 bytes, as the driver writes it).
// Exit code: 0 clean, 1 warnings, 2 errors.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "CBralInputKeys.h"
#include "CheckReport.h"
#include "KeyMapListing.h"
#include "ProfileDefinitionFile.h"
#include "Win32KeyboardSystem.h"

namespace {
int Usage()
{
    std::cerr << "usage: kmpcheck FILE.kmp [--listing [OUT]]\n";
    return 2;
}
}

int main(int argc, char** argv)
{
    if (argc < 2) return Usage();
    std::string input = argv[1];
    bool listing = false;
    std::string listingFile;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--listing" && !listing) {
            listing = true;
            if (i + 1 < argc) listingFile = argv[++i];
        } else {
            return Usage();
        }
    }
    // The profile functions look for a bare name in the Windows folder.
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(input.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) {
        std::cout << input << ": error: path too long\n";
        return 2;
    }
    std::ifstream in(full, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();

    CheckReport report(std::cout, input, text.str());
    ProfileDefinitionFile file{std::string(full)};
    Win32KeyboardSystem keyboard;
    CBralInputKeys keys;
    CBralInputKeys::LoadContext context;
    context.keyboardLayout = reinterpret_cast<uintptr_t>(GetKeyboardLayout(0));
    context.isNtPlatform = Win32KeyboardSystem::IsNtPlatform();
    if (!keys.LoadKeyDefinitions(file, keyboard, report, context)) {
        report.FileError("file not found");
        return report.ExitCode();
    }
    std::cout << input << ": language table \"" << keys.TableName() << "\", " << keys.ChordTable().size()
              << " chords, " << report.Errors() << " errors, " << report.Warnings() << " warnings\n";
    if (listing) {
        std::string bytes = KeyMapListing::Build(keys, file.LocalTime());
        if (listingFile.empty()) {
            std::cout.flush();
            _setmode(_fileno(stdout), _O_BINARY);
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
            std::fflush(stdout);
        } else {
            std::ofstream out(listingFile, std::ios::binary);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                report.FileError("cannot write " + listingFile);
            }
        }
    }
    return report.ExitCode();
}
