/*
 * Puts the finder's results into sentences, and does no input or output itself. PortLine, NoPorts
 * and HowToListen speak about the ports, Instructions, QuerySent and AskNow belong to the
 * listening, and Verdict gives the answer for one port. Verdict reads the Identification for its
 * conclusion and the LineEvidence for what was seen, so both must come from the same line. The
 * helpers at the top and DriverFile, DriverList and WhatItDoes supply the phrases these sentences
 * are built from.
 */
#include "FinderReport.h"

#include "ModuleTypes.h"

#include <cstdio>

namespace {
// One item stands alone, two give "a and b", three give "a, b, and c"; an empty list gives empty
// text.
std::string Join(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? (items.size() > 2 ? ", and " : " and ") : ", ";
        text += items[i];
    }
    return text;
}

// The texts have no verb, because WhatItDoes puts "takes " in front of them.
const char* InputKeysText(InputKeyRange keys)
{
    switch (keys) {
    case InputKeyRange::Keys1To16:
        return "input keys 1 to 16";
    case InputKeyRange::Keys1To10:
        return "input keys 1 to 10";
    case InputKeyRange::None:
        return "no braille input keys";
    }
    // Reached only by a value outside the cases above.
    return "";
}

std::string ModuleText(uint16_t type)
{
    const ModuleType* row = ModuleType::Find(type);
    // Four hex digits hold every 16-bit type, so the text and its terminator take five of the
    // eight bytes.
    char id[8];
    std::snprintf(id, sizeof id, "%04X", type);
    if (row == nullptr) return std::string("a module of an unknown type ") + id;
    // A row without cells is a module that has keys only, which is why Identify gets no cell count
    // from it.
    if (row->cells == 0) return std::string("a key module ") + id;
    return "a module of " + std::to_string(row->cells) + " cells";
}
}

std::string FinderReport::DriverFile(const ModelInfo& model)
{
    return std::string(model.name) + ".kvd";
}

std::string FinderReport::DriverList(const std::vector<const ModelInfo*>& models)
{
    std::vector<std::string> names;
    for (const ModelInfo* m : models) names.push_back(DriverFile(*m));
    return Join(names);
}

// Collects two or three phrases and lets Join set the commas, so the optional keyboard phrase
// needs no punctuation of its own.
std::string FinderReport::WhatItDoes(const ModelInfo& model)
{
    std::vector<std::string> parts;
    parts.push_back(std::string("takes ") + InputKeysText(model.inputKeys));
    if (model.brailleKeyboard) parts.push_back("types into Windows with the braille keys");
    parts.push_back(model.generation == Generation::ReaderThread
                        ? "reads the keys at once"
                        : "reads the keys only while the screen reader calls its timer");
    return DriverFile(model) + " " + Join(parts) + ".";
}

std::string FinderReport::PortLine(const PortEntry& port)
{
    std::string line = port.name;
    // The friendly name is left out when it is empty or would only repeat the port name.
    if (!port.friendlyName.empty() && port.friendlyName != port.name) line += ", " + port.friendlyName;
    switch (port.state) {
    case PortEntry::State::Free:
        return line + ", free.";
    case PortEntry::State::InUse:
        return line + ", in use by another program, perhaps the screen reader.";
    case PortEntry::State::Missing:
        return line + ", not there now.";
    case PortEntry::State::Unusable:
        // The reason ends the line as it stands; no period is added after it, unlike in the other
        // states.
        return line + ", cannot be opened: " + port.reason;
    }
    return line;
}

std::vector<std::string> FinderReport::NoPorts()
{
    return {"This PC has no serial ports now. Plug in the display's USB cable or adapter, or connect it by "
            "Bluetooth, and run the finder again."};
}

std::vector<std::string> FinderReport::HowToListen()
{
    return {"To find the display, run the finder again with the port, for example: displayfinder COM3.",
            "Or with --all to listen on every free port at once."};
}

std::vector<std::string> FinderReport::Instructions(const std::vector<std::string>& ports, int seconds, bool query)
{
    std::vector<std::string> lines;
    lines.push_back("Listening on " + Join(ports) + " for " + std::to_string(seconds) + " seconds.");
    if (query) lines.push_back("The finder also asks each port for the modules of a modular display.");
    lines.push_back("Switch the display on. Press the rightmost cursor-routing key, the one above the last cell.");
    lines.push_back("Then press one dot key of the braille keyboard, for example dot 1.");
    lines.push_back("A display made of modules: press any key on it.");
    return lines;
}

std::string FinderReport::QuerySent(const std::string& port)
{
    return port + ": asking the display for its modules.";
}

std::string FinderReport::AskNow(const std::string& port, const Identification& id)
{
    // Empty unless another key press can help. Zero cells also covers a routing key that matched
    // no driver, since Identify then leaves the count at 0. A modular display is never asked, and
    // a settled one or candidates with equal input keys leave nothing to ask.
    if (id.cells == 0 || id.modular || id.Settled() || !DisplayIdentifier::InputKeysDiffer(id.candidates)) return "";
    return port + ": " + std::to_string(id.cells) +
           " cells. If the display has keys 11 to 16 after its ten braille "
           "keys, press one of them now.";
}

// Builds the answer in a fixed order: what answered, what was seen, then the driver or the reason
// there is no single one. The early returns matter, since each one keeps out later lines that
// would not fit the case. The name in port starts the lines about that port, while portText, which
// may carry line settings, is what the user is told to enter.
std::vector<std::string> FinderReport::Verdict(const std::string& port, const std::string& portText,
                                               const LineEvidence& evidence, const Identification& id)
{
    std::vector<std::string> lines;
    if (!id.answered) {
        lines.push_back(port + ": no display answered. If the display is on this port, it is switched off, "
                               "not connected, or no key was pressed.");
        return lines;
    }

    if (id.modular) {
        if (id.modulesUnknown) {
            lines.push_back(port + ": a display made of modules answered, but it did not say which modules it has.");
        } else {
            // The modules are named in the order in which they first announced themselves, each
            // type once, so two modules of the same type appear as one.
            std::vector<std::string> modules;
            for (uint16_t type : evidence.moduleTypes) modules.push_back(ModuleText(type));
            lines.push_back(port + ": a display made of modules answered. Its modules: " + Join(modules) + ".");
        }
    } else {
        std::string line = port + ": a display answered";
        // The count is stated only when a driver has exactly that many cells; otherwise the
        // sentence ends after "answered" and the reason follows further down.
        if (id.cells > 0)
            line += ". Its rightmost routing key is cell " + std::to_string(id.cells) + ", so it has " +
                    std::to_string(id.cells) + " cells";
        line += ".";
        lines.push_back(line);
        if (evidence.brailleKeySeen)
            lines.push_back(port + ": it has braille keys; the highest key seen is key " +
                            std::to_string(evidence.highestBrailleKey) + ".");
        else
            lines.push_back(port + ": no dot key of the braille keyboard was pressed.");
    }

    // With one candidate left there is nothing to compare, so the answer ends here with the driver
    // and the port text to choose.
    if (id.Settled()) {
        const ModelInfo& m = *id.candidates.front();
        std::string line =
            port + ": the driver is " + DriverFile(m) + ", for " + std::to_string(m.textCells) + " cells";
        if (m.statusCells > 0) line += " and " + std::to_string(m.statusCells) + " status cells";
        lines.push_back(line + ".");
        lines.push_back("In the screen reader's braille settings, choose " + DriverFile(m) + " and the port " +
                        portText + ".");
        return lines;
    }

    // The count comes from different places. For a single unit that matched no driver, id.cells is
    // 0 and the pressed cell has to come from the evidence; for a modular display id.cells holds
    // the count of its largest module. A modular display without a count gets its own advice
    // below.
    if (id.cellsUnmatched && !id.modular)
        lines.push_back(port + ": the highest routing key pressed was cell " +
                        std::to_string(evidence.highestRoutingCell) +
                        ", and no driver has that many cells. Press the rightmost routing key, the one above the "
                        "last cell, and run the finder again.");
    else if (id.cellsUnmatched)
        lines.push_back(port + ": no driver has a braille module of " + std::to_string(id.cells) + " cells.");
    else if (id.cells == 0 && !id.modular)
        lines.push_back(port + ": no cursor-routing key was pressed, so the cell count is not known. Press the "
                               "rightmost routing key, the one above the last cell, and run the finder again.");

    lines.push_back(port + ": the drivers that fit are " + DriverList(id.candidates) + ".");
    if (id.modulesUnknown) {
        lines.push_back("The display did not answer the question for its modules. Check that it is switched on, "
                        "run the finder again and press a key on it.");
        return lines;
    }
    // Without a matching cell count the candidates may differ in size, so comparing their input
    // keys would not settle anything; the advice given above comes first.
    if (id.cells == 0 || id.cellsUnmatched) return lines;

    // The line cannot tell these apart: say how they differ and what settles it.
    lines.push_back("The line cannot tell these drivers apart.");
    for (const ModelInfo* m : id.candidates) lines.push_back(WhatItDoes(*m));
    if (DisplayIdentifier::InputKeysDiffer(id.candidates)) {
        // Only drivers that take keys 11 to 16 can be the answer if such a key exists. With one
        // candidate for 1 to 16 and one for 1 to 10, the sentence names just the first.
        std::vector<const ModelInfo*> wide;
        for (const ModelInfo* m : id.candidates)
            if (m->inputKeys == InputKeyRange::Keys1To16) wide.push_back(m);
        lines.push_back("The question that settles it: does the display have keys 11 to 16 after its ten braille "
                        "keys? If it does, run the finder again and press one of them: then the driver is " +
                        DriverList(wide) + ".");
        lines.push_back("If it does not, ask which of these drivers came with the display.");
    } else {
        lines.push_back("The question that settles it: which of these drivers came with the display?");
    }
    // The port text does not depend on which of the drivers it turns out to be, so it can be given
    // already.
    lines.push_back("Either way, the port text for the screen reader is " + portText + ".");
    return lines;
}
