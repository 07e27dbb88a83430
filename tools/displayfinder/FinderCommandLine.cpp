/*
 * Turns the argument list into FinderOptions and checks it. Parse walks the arguments once,
 * letting an option that takes a value step over the next one, and tests the rules between options
 * after the loop, so their order does not matter. On failure it sets the error text and returns
 * false; the options may then be half filled. PortName and IsPortName work as a pair, the first
 * bringing a port text into the form the second expects.
 */
#include "FinderCommandLine.h"

#include <cctype>
#include <cstdlib>

namespace {
constexpr int kMaxSeconds = 3600;
constexpr int kMaxPort = 255;

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
}

std::string FinderCommandLine::PortName(const std::string& portText)
{
    // The settings go first, then the device prefix: "\\.\com12:9600,n,8,1" becomes "COM12".
    // Without a colon, find gives npos and substr keeps the whole text.
    std::string name = Upper(portText.substr(0, portText.find(':')));
    if (name.rfind("\\\\.\\", 0) == 0) name = name.substr(4);
    return name;
}

bool FinderCommandLine::IsPortName(const std::string& name)
{
    // Expects capitals, as PortName gives them. The length test comes first, so name[3] exists; it
    // also keeps the number to three digits. COM0 and COM03 fail on the leading zero, COM256 on
    // the limit.
    if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0 || name[3] == '0') return false;
    for (std::size_t i = 3; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return std::atoi(name.c_str() + 3) <= kMaxPort;
}

bool FinderCommandLine::Parse(const std::vector<std::string>& args)
{
    options = FinderOptions{};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h" || arg == "/?") {
            // Parsing goes on after this, so a bad argument further on still makes Parse fail.
            options.help = true;
        } else if (arg == "--all") {
            options.all = true;
        } else if (arg == "--query") {
            options.query = true;
        } else if (arg == "--seconds") {
            // A missing value becomes empty text and is refused below, along with "30x", where
            // strtol stops at the x.
            const std::string value = i + 1 < args.size() ? args[++i] : "";
            char* end = nullptr;
            const long seconds = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || seconds < 1 || seconds > kMaxSeconds) {
                error = "--seconds needs a number of seconds from 1 to 3600";
                return false;
            }
            options.seconds = static_cast<int>(seconds);
        } else if (arg == "--collect") {
            options.collect = true;
            // The folder is optional: the next argument is taken unless it starts with "--". In
            // "--collect COM3", COM3 is therefore the folder and not a port.
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) options.collectFolder = args[++i];
        } else if (arg == "--to") {
            if (i + 1 >= args.size()) {
                error = "--to needs a folder";
                return false;
            }
            options.zipFolder = args[++i];
        } else if (arg.rfind("-", 0) == 0) {
            // Must stay behind the known options, or it would refuse them as well.
            error = "unknown option " + arg;
            return false;
        } else if (IsPortName(PortName(arg))) {
            // Only the check uses the bare name; the text is stored as given, so that its line
            // settings are kept.
            options.ports.push_back(arg);
        } else {
            error = arg + " is no port name; port names are COM1 to COM255";
            return false;
        }
    }
    if (!options.zipFolder.empty() && !options.collect) {
        error = "--to goes with --collect";
        return false;
    }
    if (options.all && !options.ports.empty()) {
        error = "give either ports or --all, not both";
        return false;
    }
    return true;
}

std::vector<std::string> FinderCommandLine::Usage()
{
    return {
        "displayfinder: finds the braille display's serial port and its driver.",
        "displayfinder alone lists the serial ports of this PC.",
        "displayfinder COM3 listens on COM3; several ports may be given, with line settings as in COM3:19200,n,8,1.",
        "displayfinder --all listens on every free port.",
        "--query also asks each port for the modules of a modular display.",
        "--seconds N listens N seconds instead of 30.",
        "--collect FOLDER puts the driver logs, key-definition files and driver versions of the screen reader's "
        "FOLDER (without FOLDER: the current folder), and the finder's answer, into one zip file on the Desktop.",
        "--to DIR writes that zip file into DIR instead.",
        "Turn braille off in the screen reader first: a port the screen reader holds cannot be opened.",
        "Exit code 0: a driver found or the ports listed; 1: a display answered but more than one driver fits; "
        "2: no display answered; 3: a command line it cannot use.",
    };
}
