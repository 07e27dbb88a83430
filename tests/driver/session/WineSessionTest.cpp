// Random sessions against the real driver DLLs under Wine, one model of each generation: host
// calls, power events, unplugging, keys and chords, braille-keyboard chords, modules coming
// and going, stray bytes, in an order a seed decides; then the display is put back in use and
// what its user relies on is checked (WineSession). The display takes the bytes at the speed
// the driver set on its port, behind a UART, a USB bridge or a Bluetooth link as the seed
// decides, at the speed (9600 to 115200 baud) the seed gives the port
// (SESSION_TRANSPORT=uart|usb|bluetooth decides the transport for every seed). Fixed seeds here;
// scripts/soak-sessions.sh and scripts/wine-line-soak.sh run many more (SESSION_MODELS,
// SESSION_SEEDS, SESSION_FIRST_SEED and SESSION_COUNT; with SESSION_KEEP_LOGS=DIR the whole
// log of each failing session is kept there).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "SessionPlan.h"
#include "WineDriverFixture.h"
#include "WineSession.h"

namespace {

// Seeds chosen from soak runs, each a session of about ten seconds:
//   ska24drv 44   a chord that leaves a key down (".P") raced by BrlSleep from another host
//                 thread; terminated, suspended and unplugged; six failed sends before the image
//          104    the same race twice, one after a long frame holding an escape byte; callbacks
//                 that call the driver; unplugged and plugged in while terminated
//          621    long frames between keys; the host's keyboard hook calling the driver; power
//                 events in every order; initialised again without BrlTerminate
//   sru80drv 22   a long frame between a key and its release while the driver is terminated
//          5      unplugged twice; a long frame within a chord; status cells; six failed sends
//          14     asleep and suspended while unplugged; six failed sends before the image
//   slo64drv 657  five failed sends, then BrlSleep(1) whose blanking is the sixth, BrlSleep(0)
//          107    the braille and the status module pulled out, only a key module left
//          176    unplugged and plugged in three times, asleep, modules out and in
//          6000   resumed and unplugged before the display answered the query, with a module
//                 announcement waiting in the pseudo-terminal from before the port was closed
//                 (thrown away at the opening, not taken for the answer) and a dead line that
//                 is found out only by asking its handle
// Every modular session ends with the first press of a key whose bit is clear when pressed.
// Sessions whose point is a port that fails keep a transport that takes the port away (the seed
// would have put 5, 14, 657 and 6000 behind a UART, whose pulled cable fails nothing); 104 is
// behind a UART, its cable pulled and put back while the driver is terminated.
struct DefaultRun {
    uint64_t seed;
    displaysim::Transport transport;
};
const std::vector<std::pair<std::string, std::vector<DefaultRun>>> kDefaultRuns = {
    {"ska24drv", {{44, displaysim::Transport::Bluetooth}, {104, displaysim::Transport::Uart},
                  {621, displaysim::Transport::Bluetooth}}},
    {"sru80drv", {{22, displaysim::Transport::UsbBridge}, {5, displaysim::Transport::UsbBridge},
                  {14, displaysim::Transport::Bluetooth}}},
    {"slo64drv", {{657, displaysim::Transport::UsbBridge}, {107, displaysim::Transport::Bluetooth},
                  {176, displaysim::Transport::Bluetooth}, {6000, displaysim::Transport::UsbBridge}}},
};

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

std::vector<std::string> Models()
{
    std::vector<std::string> models = Split(Env("SESSION_MODELS"));
    if (models.empty())
        for (const auto& run : kDefaultRuns) models.push_back(run.first);
    return models;
}

// SESSION_SEEDS "1,5,10-19"; else SESSION_COUNT seeds from SESSION_FIRST_SEED; else the fixed
// ones. Each behind SESSION_TRANSPORT, else the fixed one's, else the seed's.
std::vector<DefaultRun> Seeds(const std::string& model)
{
    std::vector<uint64_t> seeds;
    for (const std::string& part : Split(Env("SESSION_SEEDS"))) {
        const std::size_t dash = part.find('-');
        const uint64_t first = std::stoull(part.substr(0, dash));
        const uint64_t last = dash == std::string::npos ? first : std::stoull(part.substr(dash + 1));
        for (uint64_t s = first; s <= last; ++s) seeds.push_back(s);
    }
    if (seeds.empty() && !Env("SESSION_COUNT").empty()) {
        const uint64_t first = Env("SESSION_FIRST_SEED").empty() ? 1 : std::stoull(Env("SESSION_FIRST_SEED"));
        for (uint64_t i = 0; i < std::stoull(Env("SESSION_COUNT")); ++i) seeds.push_back(first + i);
    }
    std::vector<DefaultRun> runs;
    for (uint64_t seed : seeds) runs.push_back({seed, WineSession::TransportOf(seed)});
    if (seeds.empty())
        for (const auto& run : kDefaultRuns)
            if (run.first == model) runs = run.second;
    displaysim::Transport chosen;
    if (!Env("SESSION_TRANSPORT").empty()) {
        if (!displaysim::ParseTransport(Env("SESSION_TRANSPORT"), chosen))
            throw std::invalid_argument("SESSION_TRANSPORT is uart, usb or bluetooth");
        for (DefaultRun& run : runs) run.transport = chosen;
    }
    return runs;
}

class WineSessionTest : public WineDriverTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(WineSessionTest, LeavesTheDisplayInUse)
{
    const ModelInfo* model = FindModel(GetParam().c_str());
    ASSERT_NE(model, nullptr) << GetParam();
    const std::string build = Env("WINDOWS_BUILD").empty() ? "win64" : Env("WINDOWS_BUILD");
    std::vector<std::string> failed;
    for (const DefaultRun& run : Seeds(model->name)) {
        const uint64_t seed = run.seed;
        const std::string transport = displaysim::TransportName(run.transport);
        const SessionPlan plan = SessionPlan::Make(*model, seed, WineSession::BaudOf(seed));
        const std::string sessionFolder = folder + "/session-" + std::to_string(seed);
        std::filesystem::create_directory(sessionFolder);
        WineSession session(plan, *model, sessionFolder, PortLink(1), run.transport);
        const SessionOutcome outcome = session.Run();
        std::printf("%s %s\n", outcome.passed ? "ok    " : "FAILED", outcome.summary.c_str());
        std::fflush(stdout);
        if (outcome.passed) continue;
        failed.push_back(std::to_string(seed) + " (" + transport + ")");
        if (!Env("SESSION_KEEP_LOGS").empty()) {
            const std::string kept = Env("SESSION_KEEP_LOGS") + "/" + model->name + "-" + build + "-" + transport +
                                     "-" + std::to_string(seed) + ".log";
            std::error_code error;
            std::filesystem::copy_file(sessionFolder + "/brldrv.log", kept,
                                       std::filesystem::copy_options::overwrite_existing, error);
        }
        ADD_FAILURE() << model->name << " seed " << seed << " (" << build << ", " << transport
                      << "): " << outcome.failure << "\nreplay: scripts/wine-line-soak.sh --build " << build
                      << " --model " << model->name << " --transport " << transport << " --seeds " << seed << "\n"
                      << plan.Trace() << outcome.details;
    }
    if (!failed.empty()) {
        std::string list;
        for (const std::string& s : failed) list += (list.empty() ? "" : ", ") + s;
        std::printf("failing seeds of %s: %s\n", model->name, list.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Generations, WineSessionTest, ::testing::ValuesIn(Models()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
