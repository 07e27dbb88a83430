// displayfinder.exe: lists the serial ports, listens on the ones asked for and says which
// display answered and which driver it takes. The reading of the line and the answer are
// platform-neutral (LineObserver, DisplayIdentifier, FinderReport); this is the console.

#include "CPeltoProDevice.h"
#include "DisplayIdentifier.h"
#include "FinderCommandLine.h"
#include "FinderReport.h"
#include "ListeningPort.h"
#include "SerialPortList.h"
#include "SupportCollector.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr DWORD kPollMs = 20;
constexpr DWORD kQueryAgainMs = 5000;

// Everything said, for the support zip.
std::vector<std::string> said;

// Flushed line by line so that a prompt shows at once even when the output is piped.
void Say(const std::string& line)
{
    said.push_back(line);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void Say(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) Say(line);
}

// The module query goes only to a port the user asked to query or that answered with blocks
// of a modular display; a port that said nothing is never written to.
void QueryIfDue(ListeningPort& port, bool asked)
{
    const LineEvidence& evidence = port.Observer().Evidence();
    if (!asked && !evidence.moduleBlocks) return;
    // Module types are what the query is for, so it stops once some have come.
    if (!evidence.moduleTypes.empty()) return;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is 512
    // ms.
    if (port.queried && GetTickCount() - port.queriedAt < kQueryAgainMs) return;
    if (port.Write(CPeltoProDevice::kQueryStatus, sizeof CPeltoProDevice::kQueryStatus) && !port.queried)
        Say(FinderReport::QuerySent(port.Name()));
    // Set even after a failed write, so that such a port is tried again after the gap and not on
    // every round.
    port.queried = true;
    port.queriedAt = GetTickCount();
}

// Polls the opened ports in one thread until time runs out or the answers are settled, then gives
// a verdict for each. Returns 0 when at least one display is settled, 1 when one answered without
// that, 2 when none did or no port could be used.
int Listen(const FinderOptions& options, const std::vector<PortEntry>& listed)
{
    std::vector<std::string> texts = options.ports;
    // Ports that Probe found in use or missing are left out, whereas one the user named is tried
    // anyway.
    if (options.all)
        for (const PortEntry& port : listed)
            if (port.state == PortEntry::State::Free) texts.push_back(port.name);
    if (texts.empty()) {
        Say("No free serial port to listen on. Turn braille off in the screen reader and run the finder again.");
        return 2;
    }

    std::vector<std::unique_ptr<ListeningPort>> ports;
    std::vector<std::string> names;
    for (const std::string& text : texts) {
        auto port = std::make_unique<ListeningPort>(text);
        if (!port->Open()) {
            Say(port->Error());
            continue;
        }
        names.push_back(port->Name());
        ports.push_back(std::move(port));
    }
    if (ports.empty()) {
        Say("None of these ports can be used now. A port in use is usually held by the screen reader: turn "
            "braille off there first.");
        return 2;
    }
    Say(FinderReport::Instructions(names, options.seconds, options.query));

    // Both share their index with ports, and keep the answer and the request to the user from
    // being said again on each round.
    std::vector<bool> heard(ports.size(), false), asked(ports.size(), false);
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < static_cast<DWORD>(options.seconds) * 1000) {
        bool anyAnswered = false, allSettled = true;
        for (std::size_t i = 0; i < ports.size(); ++i) {
            ListeningPort& port = *ports[i];
            port.Poll();
            const bool answered = port.Observer().Evidence().AnsweredAsDisplay();
            if (answered && !heard[i]) Say(port.Name() + ": the display answered.");
            // Stands before the skip of silent ports, so that a port the user asked to query gets
            // its query without having spoken first.
            QueryIfDue(port, options.query);
            if (!answered) continue;
            heard[i] = anyAnswered = true;
            const Identification id = DisplayIdentifier::Identify(port.Observer().Evidence());
            const std::string ask = FinderReport::AskNow(port.Name(), id);
            if (!ask.empty() && !asked[i]) Say(ask);
            asked[i] = asked[i] || !ask.empty();
            allSettled = allSettled && id.Settled();
        }
        // Silent ports don't hold this up: with COM3 settled and COM4 mute, listening ends early.
        // An unsettled answer keeps it going.
        if (anyAnswered && allSettled) break;
        Sleep(kPollMs);
    }

    int exitCode = 2;
    for (const auto& port : ports) {
        const LineEvidence& evidence = port->Observer().Evidence();
        const Identification id = DisplayIdentifier::Identify(evidence);
        Say(FinderReport::Verdict(port->Name(), port->PortText(), evidence, id));
        // A settled port gives 0 whatever the order; one that only answered lifts 2 to 1 but
        // leaves a 0 alone.
        if (id.Settled())
            exitCode = 0;
        else if (id.answered && exitCode == 2)
            exitCode = 1;
    }
    return exitCode;
}
}

int main(int argc, char** argv)
{
    FinderCommandLine commandLine;
    if (!commandLine.Parse(std::vector<std::string>(argv + 1, argv + argc))) {
        Say("displayfinder: " + commandLine.Error() + ". displayfinder --help shows how to call it.");
        return 3;
    }
    const FinderOptions& options = commandLine.Options();
    if (options.help) {
        Say(FinderCommandLine::Usage());
        return 0;
    }

    // Ports opens and closes each port, which has to be over before Listen opens them for itself.
    const std::vector<PortEntry> listed = SerialPortList::Ports();
    if (listed.empty()) {
        Say(FinderReport::NoPorts());
    } else {
        Say("Serial ports on this PC:");
        for (const PortEntry& port : listed) Say(FinderReport::PortLine(port));
    }
    int exitCode = 0;
    if (options.ports.empty() && !options.all) {
        if (!listed.empty() && !options.collect) Say(FinderReport::HowToListen());
    } else {
        exitCode = Listen(options, listed);
    }
    if (options.collect) {
        bool written = false;
        // Taken now, so the zip holds the port list and any verdicts; the lines about the zip
        // itself come after.
        const std::vector<std::string> answer = said;
        Say(SupportCollector::Collect(options.collectFolder, options.zipFolder, answer, written));
        // A zip that could not be written outweighs what Listen found.
        if (!written) return 2;
    }
    return exitCode;
}
