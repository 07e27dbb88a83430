// Random sessions against the real driver DLLs under Wine, one model of each generation: host
// calls, power events, unplugging, keys and chords, braille-keyboard chords, modules coming
// and going, stray bytes, in an order a seed decides; then the display is put back in use and
// what its user relies on is checked (WineSession). Fixed seeds here; scripts/soak-sessions.sh
// runs many more (SESSION_MODELS, SESSION_SEEDS, SESSION_FIRST_SEED and SESSION_COUNT; with
// SESSION_KEEP_LOGS=DIR the whole log of each failing session is kept there).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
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
const std::vector<std::pair<std::string, std::vector<uint64_t>>> kDefaultRuns = {
    {"ska24drv", {44, 104, 621}},
    {"sru80drv", {22, 5, 14}},
    {"slo64drv", {657, 107, 176, 6000}},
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

// SESSION_SEEDS "1,5,10-19"; else SESSION_COUNT seeds from SESSION_FIRST_SEED; else the fixed ones.
std::vector<uint64_t> Seeds(const std::string& model)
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
    if (seeds.empty())
        for (const auto& run : kDefaultRuns)
            if (run.first == model) seeds = run.second;
    return seeds;
}

class WineSessionTest : public WineDriverTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(WineSessionTest, LeavesTheDisplayInUse)
{
    const ModelInfo* model = FindModel(GetParam().c_str());
    ASSERT_NE(model, nullptr) << GetParam();
    const std::string build = Env("WINDOWS_BUILD").empty() ? "win64" : Env("WINDOWS_BUILD");
    std::vector<uint64_t> failed;
    for (uint64_t seed : Seeds(model->name)) {
        const SessionPlan plan = SessionPlan::Make(*model, seed);
        const std::string sessionFolder = folder + "/session-" + std::to_string(seed);
        std::filesystem::create_directory(sessionFolder);
        WineSession session(plan, *model, sessionFolder, PortLink(1));
        const SessionOutcome outcome = session.Run();
        std::printf("%s %s\n", outcome.passed ? "ok    " : "FAILED", outcome.summary.c_str());
        std::fflush(stdout);
        if (outcome.passed) continue;
        failed.push_back(seed);
        if (!Env("SESSION_KEEP_LOGS").empty()) {
            const std::string kept =
                Env("SESSION_KEEP_LOGS") + "/" + model->name + "-" + build + "-" + std::to_string(seed) + ".log";
            std::error_code error;
            std::filesystem::copy_file(sessionFolder + "/brldrv.log", kept,
                                       std::filesystem::copy_options::overwrite_existing, error);
        }
        ADD_FAILURE() << model->name << " seed " << seed << " (" << build << "): " << outcome.failure
                      << "\nreplay: scripts/soak-sessions.sh --build " << build << " --model " << model->name
                      << " --seeds " << seed << "\n"
                      << plan.Trace() << outcome.details;
    }
    if (!failed.empty()) {
        std::string list;
        for (uint64_t s : failed) list += (list.empty() ? "" : ",") + std::to_string(s);
        std::printf("failing seeds of %s: %s\n", model->name, list.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Generations, WineSessionTest, ::testing::ValuesIn(Models()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
