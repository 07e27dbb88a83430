// displaysim: a braille display on a pseudo-terminal, driven by hand.

#include "DisplaySimulator.h"
#include "LogReplay.h"
#include "SimulatorCommandLine.h"
#include "SimulatorConsole.h"

#include <csignal>
#include <exception>
#include <fstream>
#include <iostream>

namespace {
volatile std::sig_atomic_t stopRequested = 0;

void StopReading(int)
{
    // Interrupts the read of standard input; the console then ends and the link is removed.
    // A replay in progress stops too.
    stopRequested = 1;
}
}

int main(int argc, char** argv)
{
    using namespace displaysim;
    const SimulatorCommandLine args = SimulatorCommandLine::Parse(argc, argv);
    if (args.help) {
        std::cout << SimulatorCommandLine::Usage();
        return 0;
    }
    if (!args.error.empty()) {
        std::cerr << "displaysim: " << args.error << "\n" << SimulatorCommandLine::Usage();
        return 2;
    }

    struct sigaction action {};
    action.sa_handler = StopReading;  // no SA_RESTART: the blocked read returns EINTR
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);

    LogReplay replay;
    if (!args.replayLog.empty()) {
        std::ifstream log(args.replayLog, std::ios::binary);
        if (!log) {
            std::cerr << "displaysim: cannot read " << args.replayLog << "\n";
            return 1;
        }
        replay = LogReplay::Read(log);
    }

    try {
        DisplaySimulator simulator(args.config);
        std::cout << "display: " << (args.model.empty() ? std::string("custom") : args.model) << ", "
                  << args.config.textCells << " text + " << args.config.statusCells << " status cells; "
                  << simulator.LinkPath() << " -> " << simulator.SlavePath() << "\n"
                  << "type help for the commands\n";
        SimulatorConsole console(simulator, std::cout);
        if (!args.replayLog.empty()) {
            // The log holds the display's answers; a modular display must not add its own.
            simulator.SetModuleAnswers(false);
            std::cout << "replaying " << replay.Reads() << " reads in " << replay.Sessions().size() << " sessions of "
                      << args.replayLog << "; start the driver\n";
            const LogReplay::Result result = replay.Play(
                simulator, LogReplay::Waits{}, [&](const std::string& line) { std::cout << line << "\n"; },
                [] { return stopRequested != 0; });
            std::cout << "replay: " << result.verdict << "\n";
            return result.same ? 0 : 3;
        }
        if (!stopRequested) console.Run(std::cin);
    } catch (const std::exception& e) {
        std::cerr << "displaysim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
