// Runs many random sessions outside the test command and says how many a second it ran:
//   random_sessions [sessions per generation] [first seed] [generation: all|reader|polling|modular]
// A failing session prints its seed, what failed, how to run it again and what it did; the
// exit code is then 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RandomSession.h"

int main(int argc, char** argv)
{
    const uint64_t sessions = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000;
    const uint64_t first = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    const std::string which = argc > 3 ? argv[3] : "all";
    struct Kind {
        const char* name;
        Generation generation;
    } kinds[] = {{"reader", Generation::ReaderThread}, {"polling", Generation::Polling}, {"modular", Generation::Modular}};
    int failures = 0;
    for (const Kind& kind : kinds) {
        if (which != "all" && which != kind.name) continue;
        std::vector<const ModelInfo*> rows;
        for (const ModelInfo& model : kModels)
            if (model.generation == kind.generation) rows.push_back(&model);
        int64_t virtualMs = 0;
        const auto started = std::chrono::steady_clock::now();
        for (uint64_t i = 0; i < sessions; ++i) {
            const ModelInfo& model = *rows[i % rows.size()];
            RandomSessionResult result = RunRandomSession(model, first + i);
            virtualMs += result.virtualMs;
            if (result.passed) continue;
            ++failures;
            std::printf("%s seed %llu: %s\n%s\n", model.name, static_cast<unsigned long long>(first + i),
                        result.failure.c_str(), ReplayHint(model, first + i).c_str());
            for (const std::string& line : result.trace) std::printf("  %s\n", line.c_str());
            if (!result.log.empty()) std::printf("the driver's log:\n");
            for (const std::string& line : result.log) std::printf("  | %s\n", line.c_str());
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("%s: %llu sessions in %.1f s, %.0f sessions/s, %.0f virtual seconds each\n", kind.name,
                    static_cast<unsigned long long>(sessions), seconds, sessions / seconds,
                    sessions ? virtualMs / 1000.0 / static_cast<double>(sessions) : 0.0);
        std::fflush(stdout);
    }
    return failures ? 1 : 0;
}
