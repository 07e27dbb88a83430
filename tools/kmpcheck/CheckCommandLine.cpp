/*
 * Reads the arguments of kmpcheck once from left to right into a CheckCommandLine. The first
 * mistake ends the parse with its message in error, and a help option ends it at once with help
 * set, so whatever follows is not looked at. Both have to be checked before the other fields are
 * used, as those hold only what was read up to that point.
 */
#include "CheckCommandLine.h"

#include <cstdio>

#include "ModelTable.h"

namespace {
// Writes to line only after the text has passed the checks, so a refused value leaves it
// unchanged.
bool ParseLayout(std::string text, CheckCommandLine& line)
{
    // A bare 0x keeps its x and then fails the digit check.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text = text.substr(2);
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    // One to eight hex digits are certain here, so stoul cannot throw and the value fits 32 bits.
    unsigned long value = std::stoul(text, nullptr, 16);
    // The low 16 bits are the language, so 00010000 is refused.
    if ((value & 0xFFFF) == 0) return false;
    char id[16];
    // Pads to eight capital digits: 0407 becomes 00000407, with language 0x0407.
    std::snprintf(id, sizeof id, "%08lX", value);
    line.layoutId = id;
    line.language = static_cast<uint16_t>(value & 0xFFFF);
    line.layoutGiven = true;
    return true;
}
}

CheckCommandLine CheckCommandLine::Parse(int argc, const char* const* argv)
{
    CheckCommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h" || arg == "/?" || arg == "-?") {
            line.help = true;
            return line;
        }
        if (arg == "--listing") {
            if (line.listing) {
                line.error = "--listing given twice";
                return line;
            }
            // Of the arguments starting with a slash only those starting with /? count as options,
            // so /tmp/out.txt is taken as the file. A key-definition file directly after --listing
            // would be taken as the output too, so it has to come earlier.
            line.listing = true;
            // The next argument is the listing's file unless it is an option.
            if (i + 1 < argc && argv[i + 1][0] != '-' && !(argv[i + 1][0] == '/' && argv[i + 1][1] == '?'))
                line.listingFile = argv[++i];
            continue;
        }
        if (arg == "--layout" || arg == "--model") {
            if (i + 1 >= argc) {
                line.error = arg + " needs a value";
                return line;
            }
            // The value is taken even if it looks like an option; when the option is repeated, the
            // last value stays.
            const std::string value = argv[++i];
            if (arg == "--model") {
                if (!FindModel(value.c_str())) {
                    line.error = "unknown driver \"" + value + "\"";
                    return line;
                }
                line.model = value;
            } else if (!ParseLayout(value, line)) {
                line.error = "--layout needs a keyboard layout id in hexadecimal, such as 0407, not \"" + value + "\"";
                return line;
            }
            continue;
        }
        // A single - is too short for this check and is taken as a file name.
        if (arg.size() > 1 && arg[0] == '-') {
            line.error = "unknown option " + arg;
            return line;
        }
        if (!line.file.empty()) {
            line.error = "more than one key-definition file given";
            return line;
        }
        line.file = arg;
    }
    if (line.file.empty()) line.error = "no key-definition file given";
    return line;
}

const char* CheckCommandLine::Usage()
{
    return "usage: kmpcheck FILE.kmp [--layout ID] [--model DRIVER] [--listing [OUT]]\n"
           "Loads a key-definition file of the braille keyboard as the drivers do and prints every\n"
           "problem with its line: errors, and warnings about what loads without a message but does\n"
           "not type what it seems to.\n"
           "  --layout ID      check for another keyboard layout, such as 0407 (German); by default\n"
           "                   the layout of this PC\n"
           "  --model DRIVER   the driver the file is for, such as ska24drv; by default taken from the\n"
           "                   file's name\n"
           "  --listing [OUT]  also write the key-map listing (UTF-16) to OUT, or alone to standard\n"
           "                   output (the problems then go to standard error)\n"
           "Exit code: 0 clean, 1 warnings, 2 errors, 3 a command line that cannot be used.\n";
}
