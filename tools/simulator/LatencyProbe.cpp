// displaysim-latency [ROUNDS]: how long bytes take through the simulator's line, both ways.
// Driver to display: from the return of the driver side's write to the arrival time the
// simulator records. Display to driver: from the send time the simulator records to the return
// of the driver side's read. These are the floor of any latency measured with the simulator.

#include "DisplaySimulator.h"
#include "MonotonicClock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace displaysim;

namespace {
void PrintFigures(const char* what, std::vector<int64_t> ns)
{
    std::sort(ns.begin(), ns.end());
    auto at = [&](double q) { return static_cast<double>(ns[static_cast<std::size_t>(q * (ns.size() - 1))]) / 1000.0; };
    std::printf("%-18s rounds %zu  median %8.1f us  p99 %8.1f us  max %8.1f us\n", what, ns.size(), at(0.5), at(0.99),
                at(1.0));
}
}

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: displaysim-latency [ROUNDS]\n");
        return 2;
    }
    char dir[] = "/tmp/displaysim-latency-XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
    DisplayConfig config;
    config.linkPath = std::string(dir) + "/com1";
    config.textCells = 40;
    int status = 0;
    {
        DisplaySimulator simulator(config);
        const int fd = open(config.linkPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios line{};
        tcgetattr(fd, &line);
        cfmakeraw(&line);
        tcsetattr(fd, TCSANOW, &line);

        std::vector<uint8_t> frame{0x1B, 0x01};
        frame.resize(2 + 40, 0x00);
        std::vector<int64_t> toDisplay;
        for (int i = 0; i < rounds; ++i) {
            frame[2] = static_cast<uint8_t>(i % 0x1B);  // never a lone escape
            simulator.ResetCounters();
            if (write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) { status = 1; break; }
            const int64_t written = MonotonicNs();
            if (!simulator.WaitForCellFrames(1)) { status = 1; break; }
            toDisplay.push_back(simulator.Frames().back().lastByteNs - written);
        }

        std::vector<int64_t> toDriver;
        uint8_t buffer[16];
        for (int i = 0; i < rounds && status == 0; ++i) {
            simulator.ResetCounters();
            if (!simulator.PressKey(KeyMessage::Msg24, 1 + i % 8)) { status = 1; break; }
            std::size_t got = 0;
            while (got < 3) {
                pollfd in{fd, POLLIN, 0};
                if (poll(&in, 1, 5000) <= 0) { status = 1; break; }
                const ssize_t n = read(fd, buffer, sizeof buffer);
                if (n <= 0) { status = 1; break; }
                got += static_cast<std::size_t>(n);
            }
            const int64_t read = MonotonicNs();
            toDriver.push_back(read - simulator.SentFrames().back().lastByteNs);
        }
        close(fd);
        if (status == 0) {
            PrintFigures("driver -> display", toDisplay);
            PrintFigures("display -> driver", toDriver);
        } else {
            std::fprintf(stderr, "displaysim-latency: the line failed\n");
        }
    }
    rmdir(dir);
    return status;
}
