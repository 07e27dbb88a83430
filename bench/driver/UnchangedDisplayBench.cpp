// CPU cost of a BrlDisplay call whose cells equal what the display already shows: the
// screen reader makes this call far more often than the text changes.
#include <chrono>
#include <cstdio>
#include <vector>

#include "CBrailleDevice.h"
#include "CBrailleDriver.h"
#include "DriverStandIns.h"

namespace {

// Drives the real Display code without a port: sends end in Refresh, which only counts them.
class BenchDriver : public CBrailleDriver {
public:
    int InitDevice(const char*) override
    {
        device = &nullDevice;
        return 1;
    }
    // The argument is ignored; the cells field must be set before this call.
    int SetupDevice(int) override
    {
        TextCellCount = cells;
        return 1;
    }
    // The count is raised before the comparison, so even the first send returns 1.
    int Refresh() override { return ++refreshes > 0; }
    void ProcessByte(unsigned char) override {}
    // nullDevice is destroyed before the base destructor runs, so the pointer to it is cleared
    // first.
    ~BenchDriver() override { device = nullptr; }

    int cells = 80;
    long refreshes = 0;
    NullDevice nullDevice;
};

}

int main()
{
    for (int cells : {24, 80}) {
        BenchDriver driver;
        driver.cells = cells;
        driver.InitDevice("COM1");
        driver.SetupDevice(0);
        std::vector<unsigned char> image(cells);
        // Values wrap at 256: cell 79 gets 553 - 512 = 41.
        for (int i = 0; i < cells; ++i) image[i] = static_cast<unsigned char>(i * 7);
        // Untimed first call, so the timed ones repeat an image already given; its sends count in
        // the printed total too.
        driver.Display(image.data(), cells);

        const long calls = 20'000'000;
        auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < calls; ++i) driver.Display(image.data(), cells);
        auto elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        std::printf("unchanged BrlDisplay, %d cells: %.1f ns per call (%ld calls, %ld sends)\n", cells,
                    elapsed / calls, calls, driver.refreshes);
    }
    return 0;
}
