#pragma once
// The cell image with compare and refresh, and the key table that reports chords to the
// host. The session built on it owns the lifecycle (init, sleep, timer, terminate).

#include <cstdint>

#include "JfwTypes.h"
#include "KeyLogMask.h"

class CBrailleDevice;

class CBrailleDriver {
public:
    static constexpr int kImageSize = 128;
    static constexpr int kPortTextSize = 80;
    static constexpr int kKeyCount = 256;

    CBrailleDriver();
    virtual ~CBrailleDriver();

    virtual int InitDevice(const char* portText) = 0;
    virtual int SetupDevice(int timeoutMs) = 0;
    virtual int Display(const unsigned char* cells, int32_t count);
    virtual int DisplayStatus(const unsigned char* cells, int32_t count);
    virtual int Clear();
    virtual int Refresh() = 0;
    virtual int RefreshStatus();
    virtual void ProcessByte(unsigned char byte) = 0;

    int GetTextCellCount() const { return TextCellCount; }
    int GetStatusCellCount() const { return StatusCellCount; }

    // Key table. Indexes are key-table indexes 0..255.
    int PressKey(unsigned char key);
    int ReleaseKey(unsigned char key);
    int IsKeyPressed(int key) const;
    void ReleaseAllKeys();
    void ClearKeys();
    void ReportKeys();

    // Code word (without bit 31) and routing number of the keys now pressed.
    void BuildKeyCode(uint32_t& code, uint32_t& routing) const;

    // The keys the log lines leave out (the braille keys the screen reader types with).
    KeyLogMask& LogMask() { return keyLogMask; }
    const KeyLogMask& LogMask() const { return keyLogMask; }

    CBrailleDevice* Device() const { return device; }
    const char* GetPortText() const { return PortText; }

protected:
    // Closes the device: blanks the display while the port is still open, then destroys it.
    // With keepImage the host's cells stay in the image, to be shown again after a reopen.
    void CloseDeviceSteps(bool keepImage = false);
    void DestroyDevice();
    void StorePortText(const char* portText);
    // Hands a chord to the host's callback.
    virtual void CallKeyFunc(uint32_t code, uint32_t routing) { KeyFunc(code, routing); }

    CBrailleDevice* device = nullptr;
    unsigned char cellImage[kImageSize] = {};
    unsigned char shownImage[kImageSize] = {};
    int32_t TextCellCount = 0;
    int32_t StatusCellCount = 0;
    JFWKEYFUNC KeyFunc = nullptr;
    char PortText[kPortTextSize] = {};
    unsigned char keyTable[kKeyCount] = {};
    int32_t chordReported = 1;
    KeyLogMask keyLogMask;
};
