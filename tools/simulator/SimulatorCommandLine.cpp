/*
 * Turns the argument list into a SimulatorCommandLine and builds the usage text. Parse makes one
 * pass over the options and returns at the first unusable one, then checks the combination, looks
 * up the model if one was named and runs Validate last. Problems are reported through the error
 * field, including a std::invalid_argument thrown by the configuration, so the caller has to look
 * at help and error before it uses config.
 */
#include "SimulatorCommandLine.h"

#include <stdexcept>

namespace displaysim {

namespace {
bool ParseCount(const std::string& text, int& value)
{
    // At most four digits, so std::stoi sees no more than 9999 and cannot overflow. Signs, spaces
    // and trailing letters are refused, and 0 is accepted. On failure value keeps what it had.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoi(text);
    return true;
}

bool ParseBaud(const std::string& text, int& value)
{
    // Seven digits end at 9999999, which fits an int, so std::stoi cannot throw here.
    if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stoi(text);
    return value > 0;
}
}

SimulatorCommandLine SimulatorCommandLine::Parse(int argc, const char* const* argv)
{
    SimulatorCommandLine result;
    bool haveCells = false;
    bool haveStatus = false;
    // Speed and transport wait in locals because a model lookup below replaces the whole config
    // and would drop them.
    int lineSpeed = 0;
    Transport transport = Transport::UsbBridge;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            // Help ends parsing at once, so later arguments are not looked at. It is recognised
            // only in an option's place: in "--link --help" the second word is taken as the path.
            result.help = true;
            return result;
        }
        // The name is checked before a value is looked for, so a misspelt last option is reported
        // as unknown and not as lacking a value.
        if (option != "--link" && option != "--model" && option != "--cells" && option != "--status"
            && option != "--replay" && option != "--line-speed"
            && option != "--transport") {
            result.error = "unknown option \"" + option + "\"";
            return result;
        }
        if (i + 1 >= argc) {
            result.error = option + " needs a value";
            return result;
        }
        // Steps over the value, so the loop goes on with the next option. A repeated option
        // overwrites the earlier value.
        const std::string value = argv[++i];
        if (option == "--link") {
            result.config.linkPath = value;
        } else if (option == "--model") {
            result.model = value;
        } else if (option == "--replay") {
            result.replayLog = value;
        } else if (option == "--line-speed") {
            if (value == "port") {
                lineSpeed = DisplayConfig::kLineSpeedOfPort;
            } else if (!ParseBaud(value, lineSpeed)) {
                result.error = "--line-speed needs \"port\" or bits per second, not \"" + value + "\"";
                return result;
            }
        } else if (option == "--transport") {
            if (!ParseTransport(value, transport)) {
                result.error = "--transport needs uart, usb or bluetooth, not \"" + value + "\"";
                return result;
            }
        } else if (option == "--cells") {
            haveCells = true;
            if (!ParseCount(value, result.config.textCells)) {
                result.error = "--cells needs a number, not \"" + value + "\"";
                return result;
            }
        } else {
            // Only --status is left here, because the list above let no other name through. An
            // option added to that list needs its own branch, or its value is read as a status
            // cell count.
            haveStatus = true;
            if (!ParseCount(value, result.config.statusCells)) {
                result.error = "--status needs a number, not \"" + value + "\"";
                return result;
            }
        }
    }

    // One message at most comes out of this chain, with the missing link first. --status without
    // --cells and without a model ends in the third case, since status cells alone do not describe
    // a display.
    if (result.config.linkPath.empty()) {
        result.error = "--link PATH is missing";
    } else if (!result.model.empty() && (haveCells || haveStatus)) {
        result.error = "give either --model or --cells/--status, not both";
    } else if (result.model.empty() && !haveCells) {
        result.error = "give --model NAME or --cells N";
    } else if (!result.model.empty()) {
        try {
            // The assignment overwrites every field of config, so the link path already read is
            // handed in to survive it.
            result.config = DisplayConfig::ForModel(result.model, result.config.linkPath);
        } catch (const std::invalid_argument& e) {
            result.error = e.what();
        }
    }
    // Set after the model branch so that both values hold for a named model as well as for given
    // cell counts.
    result.config.lineSpeed = lineSpeed;
    result.config.transport = transport;
    // Skipped after an earlier error, which keeps the first message from being replaced by a later
    // one.
    if (result.error.empty()) {
        try {
            result.config.Validate();
        } catch (const std::invalid_argument& e) {
            result.error = e.what();
        }
    }
    return result;
}

std::string SimulatorCommandLine::Usage()
{
    std::string models;
    // The list comes from kModels, so a new row there shows up in the help without a change here.
    for (const ModelInfo& m : kModels) {
        models += "\n  " + std::string(m.name) + "  " + std::to_string(m.textCells) + " text + "
                  + std::to_string(m.statusCells) + " status cells";
        if (m.protocol == DeviceProtocol::Module) models += " (modular: module protocol)";
    }
    return "usage: displaysim --link PATH [--model NAME | --cells N [--status M]] [--replay LOG]\n"
           "                  [--line-speed port|BAUD] [--transport uart|usb|bluetooth]\n"
           "A braille display on a pseudo-terminal; PATH becomes a link to its serial line.\n"
           "Shows every frame the driver sends and reads commands on standard input (try help).\n"
           "--replay LOG plays the display's side of a driver's byte log (brldrv.log) instead of\n"
           "taking commands: each read once the driver has sent what the log says it sent before,\n"
           "starting over where the driver starts again at each BrlInit of the log. It ends with\n"
           "\"replay: same\" (exit code 0) or the first difference with its line (exit code 3).\n"
           "--line-speed takes the driver's bytes as fast as a serial line carries them: at the speed\n"
           "the driver set on its port (port) or at BAUD, with the port's data, parity and stop bits.\n"
           "--transport is what lies behind the port (usb if not given): uart hands the bytes on as\n"
           "they come and an unplugged cable only makes the line quiet (the port stays open); usb\n"
           "is a bridge holding a few hundred bytes; bluetooth holds kilobytes and hands them on in\n"
           "bursts every 20 ms. Unplugging usb or bluetooth makes the driver's port fail.\n"
           "Models:" +
           models + "\n";
}

} // namespace displaysim
