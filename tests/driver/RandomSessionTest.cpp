// Random sessions of every generation: each must come right by itself (RandomSession.h says
// what is checked). The test command runs RANDOM_SESSIONS sessions per generation (the rows of
// the generation in turn); RANDOM_SESSION_SEED with RANDOM_SESSION_MODEL runs one session
// again and prints what it did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RandomSession.h"

// The generation by name, in the names of the tests.
void PrintTo(Generation generation, std::ostream* os)
{
    // PrintToString finds this overload by argument-dependent lookup, so it must stay in the
    // namespace of Generation and not move into the anonymous one below.
    switch (generation) {
    case Generation::ReaderThread: *os << "ReaderThread"; return;
    case Generation::Polling: *os << "Polling"; return;
    case Generation::Modular: *os << "Modular"; return;
    }
}

namespace {

// An unset or empty variable gives the fallback; anything else is read as a decimal number.
uint64_t Setting(const char* name, uint64_t fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

std::string Report(const ModelInfo& model, uint64_t seed, const RandomSessionResult& result)
{
    std::string text = std::string(model.name) + " seed " + std::to_string(seed) + ": " +
                       (result.passed ? "passed" : result.failure) + "\n" + ReplayHint(model, seed) + "\n";
    for (const std::string& line : result.trace) text += "  " + line + "\n";
    if (!result.log.empty()) text += "the driver's log:\n";
    for (const std::string& line : result.log) text += "  | " + line + "\n";
    return text;
}

class RandomSessions : public ::testing::TestWithParam<Generation> {};

TEST_P(RandomSessions, ComeRightByThemselves)
{
    std::vector<const ModelInfo*> rows;
    for (const ModelInfo& model : kModels)
        if (model.generation == GetParam()) rows.push_back(&model);
    // An empty list would make the modulo in the loop below divide by zero; the assertion leaves
    // the test first.
    ASSERT_FALSE(rows.empty());

    if (const char* seedText = std::getenv("RANDOM_SESSION_SEED")) {
        const uint64_t seed = std::strtoull(seedText, nullptr, 10);
        const char* name = std::getenv("RANDOM_SESSION_MODEL");
        for (const ModelInfo* model : rows) {
            // The test runs once per generation, so a named model matches in one of them at most
            // and the others skip all their rows. Without a name the seed runs on each row.
            if (name && std::strcmp(name, model->name) != 0) continue;
            RandomSessionResult result = RunRandomSession(*model, seed);
            std::printf("%s", Report(*model, seed, result).c_str());
            EXPECT_TRUE(result.passed);
        }
        return;
    }

    const uint64_t sessions = Setting("RANDOM_SESSIONS", 2000);
    const uint64_t first = Setting("RANDOM_SESSION_FIRST_SEED", 1);
    for (uint64_t i = 0; i < sessions; ++i) {
        // The row depends on i, not on the seed: with three rows and first seed 1, seed 4 (i = 3)
        // gets row 0, but with first seed 2 it gets row 2 (i = 2). Repeating a session therefore
        // takes the model as well as the seed.
        const ModelInfo& model = *rows[i % rows.size()];
        const uint64_t seed = first + i;
        RandomSessionResult result = RunRandomSession(model, seed);
        if (!result.passed) {
            // The first failure ends this generation's run, so one report is printed; the other
            // generations still run.
            ADD_FAILURE() << Report(model, seed, result);
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Generations, RandomSessions,
                         ::testing::Values(Generation::ReaderThread, Generation::Polling, Generation::Modular),
                         [](const ::testing::TestParamInfo<Generation>& info) {
                             // The printed name becomes part of the test name, so it must be
                             // unique and hold only letters and digits.
                             return ::testing::PrintToString(info.param);
                         });

}
