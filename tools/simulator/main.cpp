// displaysim: a braille display on a pseudo-terminal, driven by hand.

#include "DisplaySimulator.h"
#include "SimulatorCommandLine.h"
#include "SimulatorConsole.h"

#include <csignal>
#include <exception>
#include <iostream>

namespace {
void StopReading(int)
{
    // Interrupts the read of standard input; the console then ends and the link is removed.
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

    try {
        DisplaySimulator simulator(args.config);
        std::cout << "display: " << (args.model.empty() ? std::string("custom") : args.model) << ", "
                  << args.config.textCells << " text + " << args.config.statusCells << " status cells; "
                  << simulator.LinkPath() << " -> " << simulator.SlavePath() << "\n"
                  << "type help for the commands\n";
        SimulatorConsole console(simulator, std::cout);
        console.Run(std::cin);
    } catch (const std::exception& e) {
        std::cerr << "displaysim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
