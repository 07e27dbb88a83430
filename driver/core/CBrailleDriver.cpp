/*
 * Keeps the host's cells in one image, status cells first and text behind them, and calls Refresh
 * only when that image differs from the one last handed over. Key presses and releases go into a
 * table of flags; the first release after a press turns the flags into a code word for the host's
 * callback. The derived session supplies Refresh and sets the cell counts, and until there are
 * text cells Display and Clear do nothing.
 */
#include "CBrailleDriver.h"

#include <cstdio>
#include <cstring>

#include "CBrailleDevice.h"
#include "DriverLog.h"

CBrailleDriver::CBrailleDriver() = default;

// The device is not closed here: by the time the DLL is unloaded the host has called
// BrlTerminate, and threads must not be waited for during unloading.
CBrailleDriver::~CBrailleDriver() = default;

void CBrailleDriver::StorePortText(const char* portText)
{
    // A null description is taken as empty text: the open fails and the watchdog retries.
    std::snprintf(PortText, sizeof PortText, "%s", portText ? portText : "");
}

void CBrailleDriver::DestroyDevice()
{
    // The pointer is cleared before the delete, so that code reached from the device's destructor
    // finds no device.
    CBrailleDevice* old = device;
    device = nullptr;
    delete old;
}

void CBrailleDriver::CloseDeviceSteps(bool keepImage)
{
    if (!device) return;
    unsigned char image[kImageSize], shown[kImageSize];
    // Clear zeroes both images, so both are saved before it runs.
    std::memcpy(image, cellImage, kImageSize);
    std::memcpy(shown, shownImage, kImageSize);
    if (TextCellCount > 0) Clear();  // blank the display while the port is still open
    DestroyDevice();
    if (keepImage) {
        std::memcpy(cellImage, image, kImageSize);
        std::memcpy(shownImage, shown, kImageSize);
    }
}

int CBrailleDriver::Display(const unsigned char* cells, int32_t count)
{
    if (TextCellCount == 0) return 1;
    // Everything behind the status cells is blanked first, so a shorter text, a null pointer or a
    // negative count leaves no old cells standing.
    std::memset(cellImage + StatusCellCount, 0, kImageSize - StatusCellCount);
    int n = (cells && count > 0) ? count : 0;
    if (n > kImageSize - StatusCellCount) n = kImageSize - StatusCellCount;
    if (n > 0) std::memcpy(cellImage + StatusCellCount, cells, n);
    if (std::memcmp(cellImage, shownImage, kImageSize) == 0) return 1;
    std::memcpy(shownImage, cellImage, kImageSize);
    return Refresh();
}

int CBrailleDriver::DisplayStatus(const unsigned char* cells, int32_t count)
{
    int n = (cells && count > 0) ? count : 0;
    if (n > StatusCellCount) n = StatusCellCount;
    if (StatusCellCount > 0) std::memset(cellImage, 0, StatusCellCount);
    if (n > 0) std::memcpy(cellImage, cells, n);
    // Without status cells this compares zero bytes, which counts as equal, so nothing is
    // refreshed.
    if (std::memcmp(cellImage, shownImage, StatusCellCount) == 0) return 1;
    std::memcpy(shownImage, cellImage, kImageSize);
    return RefreshStatus();
}

int CBrailleDriver::Clear()
{
    if (TextCellCount == 0) return 1;
    std::memset(cellImage, 0, kImageSize);
    if (std::memcmp(cellImage, shownImage, kImageSize) == 0) return 1;
    std::memcpy(shownImage, cellImage, kImageSize);
    return Refresh();
}

int CBrailleDriver::RefreshStatus() { return Refresh(); }

int CBrailleDriver::PressKey(unsigned char key)
{
    if (keyTable[key]) return 0;
    keyTable[key] = 1;
    // A new press arms the report again: with 3 and 5 down, releasing 3 reports 0x0305 and
    // releasing 5 reports nothing.
    chordReported = 0;
    return 1;
}

int CBrailleDriver::ReleaseKey(unsigned char key)
{
    if (!keyTable[key]) return 0;
    if (chordReported == 0) {
        ReportKeys();  // the chord is reported with the released key still down
        chordReported = 1;
    }
    keyTable[key] = 0;
    return 1;
}

int CBrailleDriver::IsKeyPressed(int key) const
{
    return (key >= 0 && key < kKeyCount && keyTable[key]) ? 1 : 0;
}

void CBrailleDriver::ReleaseAllKeys()
{
    for (int k = 0; k < kKeyCount; ++k) ReleaseKey(static_cast<unsigned char>(k));
}

// Unlike ReleaseAllKeys, this drops held keys without a report to the host.
void CBrailleDriver::ClearKeys() { std::memset(keyTable, 0, sizeof keyTable); }

void CBrailleDriver::BuildKeyCode(uint32_t& code, uint32_t& routing) const
{
    code = 0;
    routing = 0;
    for (int k = 0; k < kKeyCount; ++k) {
        if (!keyTable[k]) continue;
        uint32_t byte;
        if (k <= 128) {
            byte = static_cast<uint32_t>(k);
        } else if (k <= 228) {
            byte = 0x81;
            // Indexes 129 to 228 give routing 1 to 100, so key 130 yields 2; with several routing
            // keys down the highest index wins.
            routing = static_cast<uint32_t>(k - 128);
        } else {
            byte = 0x82;
            // Indexes 229 to 255 give routing 201 to 227.
            routing = static_cast<uint32_t>(k - 28);
        }
        code = (code << 8) | byte;  // more than four keys: the lowest indexes drop out
    }
}

void CBrailleDriver::ReportKeys()
{
    uint32_t code, routing;
    BuildKeyCode(code, routing);
    // Key 0 alone adds only a zero byte, so it is not reported.
    if (code == 0 || !KeyFunc) return;
    if (LogMode) {
        char text[100];
        std::snprintf(text, sizeof text, "JFWKEYFUNC Result: %s Routing: %u\r\n", keyLogMask.CodeText(code).c_str(),
                      routing);
        LogMessage("%s", text);
    }
    // Keys 3 and 130 arrive as 0x80000381 with routing 2.
    CallKeyFunc(code | 0x80000000u, routing);
}
