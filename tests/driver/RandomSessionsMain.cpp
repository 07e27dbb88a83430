// Runs many random sessions outside the test command and says how many a second it ran:
//   random_sessions [sessions] [first seed] [all|reader|polling|modular|<model>]
// For a generation the seeds go to its rows in turn; for a model (to run a reported seed again)
// all go to that row. A failing session prints its seed, what failed, how to run it again, what
// it did and the driver's log; the exit code is then 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RandomSession.h"

namespace {

struct Batch {
    std::string name;
    std::vector<const ModelInfo*> rows;
};

std::vector<Batch> Batches(const std::string& which)
{
    const struct {
        const char* name;
        Generation generation;
    } kinds[] = {{"reader", Generation::ReaderThread}, {"polling", Generation::Polling}, {"modular", Generation::Modular}};
    std::vector<Batch> batches;
    if (const ModelInfo* model = FindModel(which.c_str())) return {{which, {model}}};
    for (const auto& kind : kinds) {
        if (which != "all" && which != kind.name) continue;
        Batch batch{kind.name, {}};
        for (const ModelInfo& model : kModels)
            if (model.generation == kind.generation) batch.rows.push_back(&model);
        batches.push_back(batch);
    }
    return batches;
}

}

int main(int argc, char** argv)
{
    const uint64_t sessions = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000;
    const uint64_t first = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    const std::vector<Batch> batches = Batches(argc > 3 ? argv[3] : "all");
    if (batches.empty()) {
        std::fprintf(stderr, "usage: random_sessions [sessions] [first seed] [all|reader|polling|modular|<model>]\n");
        return 2;
    }
    int failures = 0;
    for (const Batch& batch : batches) {
        int64_t virtualMs = 0;
        const auto started = std::chrono::steady_clock::now();
        for (uint64_t i = 0; i < sessions; ++i) {
            const ModelInfo& model = *batch.rows[i % batch.rows.size()];
            const uint64_t seed = first + i;
            RandomSessionResult result = RunRandomSession(model, seed);
            virtualMs += result.virtualMs;
            if (result.passed) continue;
            ++failures;
            std::printf("%s seed %llu: %s\n%s\n", model.name, static_cast<unsigned long long>(seed),
                        result.failure.c_str(), ReplayHint(model, seed).c_str());
            for (const std::string& line : result.trace) std::printf("  %s\n", line.c_str());
            if (!result.log.empty()) std::printf("the driver's log:\n");
            for (const std::string& line : result.log) std::printf("  | %s\n", line.c_str());
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("%s: %llu sessions in %.1f s, %.0f sessions/s, %.0f virtual seconds each\n", batch.name.c_str(),
                    static_cast<unsigned long long>(sessions), seconds, sessions / seconds,
                    sessions ? virtualMs / 1000.0 / static_cast<double>(sessions) : 0.0);
        std::fflush(stdout);
    }
    return failures ? 1 : 0;
}
