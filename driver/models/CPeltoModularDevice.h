#pragma once
// The modular display on its serial line: the module protocol with the driver's key handlers,
// and the display's sleep and power states. Sleep and power-down close the port and forget the
// modules but keep this object; the port is open only while neither holds it closed.

#include <memory>

#include "CBrailleDevice.h"
#include "CPeltoProKeyDevice.h"
#include "SerialPort.h"

class CBrailleDriver;

class CPeltoModularDevice : public CBrailleDevice, public CPeltoProKeyDevice {
public:
    // The first wait for an answer to the query, and the longest between two queries.
    static constexpr uint32_t kFirstQueryWaitMs = 1000;
    static constexpr uint32_t kLongestQueryWaitMs = 8000;

    // port: open; opener and options reopen it after a sleep or a power-down.
    CPeltoModularDevice(CBrailleDriver& driver, std::unique_ptr<SerialPort> port, PortOpener& opener,
                        const PortOptions& options);
    ~CPeltoModularDevice() override;

    // Forgets the modules, resets the parser and asks the display which modules it has; the
    // question is asked again only while no answer comes.
    void InitProtocol();
    void BeginProtocol() override { InitProtocol(); }

    int Read(unsigned char* buffer, int max) override { return port ? port->Read(buffer, max) : 0; }
    void ProcessByte(unsigned char byte) override { ParseBlockByte(byte); }
    uint64_t PortId() const override { return port ? port->Id() : 0; }
    // The image goes to the modules with cells: text cells to the braille module, status cells
    // to the status module; without such a module nothing is sent. 1 when every block since
    // the last call was written, 0 otherwise.
    int SendBuffer(const unsigned char* image, unsigned textCount, unsigned statusCount) override;
    int WriteBlock(const unsigned char* bytes, int length) override;
    void OnModulesChanged() override;
    void OnUnannouncedModuleData() override { unannouncedData = true; }

    bool PortDown(PowerCause cause) override;
    void PortUp(PowerCause cause, const char* portText) override;
    bool IsAwake() const override { return sleepState == 0 && powerState == 0; }
    bool IsOpen() const override { return port != nullptr; }
    // Asks again while the display has not answered the query: after a wait that grows each
    // time while the query goes out, sooner while it cannot be written (each failure counts as
    // a failed send), and at once (at most once a second) when a module that was never
    // announced sends data. Asks for the image once modules came or went since the last call.
    PollResult Poll(uint32_t nowMs) override;

    int PpDeviceSetPowerState(int state, const char* portText);
    int PpDeviceSleep(int state, const char* portText);

private:
    // The query went out (written) or failed to; its answer is awaited.
    void Asked(bool written);
    void PowerDown(const char* line);
    void PowerUp(const char* line, const char* portText);

    std::unique_ptr<SerialPort> port;
    PortOpener& opener;
    const PortOptions options;
    int sleepState = 0;
    int powerState = 0;
    int writeFailures = 0;
    bool modulesChanged = false;
    bool answered = true;
    bool queryWritten = false;
    bool queryTimed = false;  // the wait for the answer has begun
    // When the next query goes out: after the wait, or at the next timer because the last one
    // could not be written (once only, after an opening).
    enum class NextQuery { AfterWait, NextTimer, NextTimerOnce };
    NextQuery nextQuery = NextQuery::AfterWait;
    uint32_t queriedAt = 0;
    uint32_t queryWait = kFirstQueryWaitMs;
    bool unannouncedData = false; // since the last timer
    bool askedForUnannounced = false;
    uint32_t askedForUnannouncedAt = 0;
};
