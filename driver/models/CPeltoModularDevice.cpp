#include "CPeltoModularDevice.h"

#include "CBrailleDriver.h"
#include "DriverLog.h"
#include "ModuleTypes.h"

CPeltoModularDevice::CPeltoModularDevice(CBrailleDriver& driver, std::unique_ptr<SerialPort> port,
                                         PortOpener& opener, const PortOptions& options)
    : CPeltoProKeyDevice(driver), port(std::move(port)), opener(opener), options(options)
{
}

CPeltoModularDevice::~CPeltoModularDevice() { RemoveAllModules(); }

void CPeltoModularDevice::InitProtocol()
{
    const int failures = writeFailures;
    CPeltoProDevice::InitProtocol();
    const bool written = writeFailures == failures;
    Asked(written);
    // A glitch of the line as the port opens would leave the modules unknown, and their keys
    // lost, for the whole first wait: ask once more at the next timer.
    nextQuery = written ? NextQuery::AfterWait : NextQuery::NextTimerOnce;
    queryWait = kFirstQueryWaitMs;
}

void CPeltoModularDevice::Asked(bool written)
{
    // Module information counts as the answer only once the query has gone out: a module that
    // announces itself meanwhile does not speak for the others. The wait begins at the next timer.
    queryWritten = written;
    answered = false;
    queryTimed = false;
}

void CPeltoModularDevice::OnModulesChanged()
{
    modulesChanged = true;
    if (queryWritten) answered = true;
}

int CPeltoModularDevice::WriteBlock(const unsigned char* bytes, int length)
{
    // A port closed for sleep or power-down takes nothing and loses nothing.
    if (!port || port->Write(bytes, length)) return 1;
    ++writeFailures;
    return 0;
}

int CPeltoModularDevice::SendBuffer(const unsigned char* image, unsigned textCount, unsigned statusCount)
{
    // Without a module with cells nothing is sent: asking the display for its modules from
    // here made it announce them, which asked for the image, which asked again, without end.
    const unsigned imageSize = CBrailleDriver::kImageSize;
    if (textCount != 0) DistributeCells(image + statusCount, static_cast<int>(imageSize - statusCount), 0, 0, 0);
    if (statusCount != 0) DistributeCells(image, static_cast<int>(statusCount), ModuleTypeIds::kStatus4, 0, 0);
    const bool written = writeFailures == 0;
    writeFailures = 0;
    return written ? 1 : 0;
}

CBrailleDevice::PollResult CPeltoModularDevice::Poll(uint32_t nowMs)
{
    PollResult result;
    if (port && unannouncedData && (!askedForUnannounced || nowMs - askedForUnannouncedAt >= kFirstQueryWaitMs)) {
        // A module sends data that was never announced: its announcement was lost, or the
        // query has not been answered yet. Its keys wait for it, so ask now, not after the wait.
        askedForUnannounced = true;
        askedForUnannouncedAt = nowMs;
        answered = false;
        if (nextQuery == NextQuery::AfterWait) nextQuery = NextQuery::NextTimerOnce;
    }
    unannouncedData = false;
    if (port && !answered) {
        const bool waitedInVain = nextQuery == NextQuery::AfterWait && queryTimed && nowMs - queriedAt >= queryWait;
        if (nextQuery != NextQuery::AfterWait || waitedInVain) {
            const int failures = writeFailures;
            QueryStatus();
            const bool written = writeFailures == failures;
            writeFailures = failures;  // counted by the caller now, not once more with the next image
            Asked(written);
            result.writeFailed = !written;
            if (written) {
                // The display missed the query, or was not there yet: ask less often each time.
                if (waitedInVain)
                    queryWait = queryWait * 2 < kLongestQueryWaitMs ? queryWait * 2 : kLongestQueryWaitMs;
                nextQuery = NextQuery::AfterWait;
            } else {
                // A line that takes no writes is not a display that missed the question: each
                // timer asks again, so that the failures close the port as failed sends do. The
                // once-more after an opening goes back to waiting first, so that a port that
                // opens but takes no writes is closed about once a second, not every few timers.
                nextQuery = nextQuery == NextQuery::NextTimerOnce ? NextQuery::AfterWait : NextQuery::NextTimer;
            }
        }
        if (!queryTimed && nextQuery == NextQuery::AfterWait) {
            queryTimed = true;
            queriedAt = nowMs;
        }
    }
    result.showImage = modulesChanged;
    modulesChanged = false;
    return result;
}

void CPeltoModularDevice::PowerDown(const char* line)
{
    if (LogMode) LogMessage("%s", line);
    RemoveAllModules();
    port.reset();
}

void CPeltoModularDevice::PowerUp(const char* line, const char* portText)
{
    if (LogMode) LogMessage("%s", line);
    port = opener.OpenPort(portText, options);
    if (LogMode) LogMessage("Init PP Device (Query Status)");
    InitProtocol();
}

int CPeltoModularDevice::PpDeviceSetPowerState(int state, const char* portText)
{
    if (LogMode) LogMessage("CPeltoSerialDevice::PpDeviceSetPowerState %u", static_cast<unsigned>(state));
    if (state == powerState) return 1;
    powerState = state;
    if (sleepState != 0) return 1;
    if (state == 1)
        PowerDown("CPeltoSerialDevice::PpDeviceSetPowerState : terminating Device");
    else if (state == 0)
        PowerUp("CPeltoSerialDevice::PpDeviceSetPowerState  : initializing device", portText);
    return 1;
}

int CPeltoModularDevice::PpDeviceSleep(int state, const char* portText)
{
    if (state == sleepState) return 1;
    sleepState = state;
    if (powerState != 0) return 1;
    if (state == 1)
        PowerDown("CPeltoSerialDevice::PpDeviceSleep : terminating Device");
    else if (state == 0)
        PowerUp("CPeltoSerialDevice::PpDeviceSleep : initializing device", portText);
    return 1;
}

bool CPeltoModularDevice::PortDown(PowerCause cause)
{
    if (cause == PowerCause::Sleep)
        PpDeviceSleep(1, nullptr);
    else
        PpDeviceSetPowerState(1, nullptr);
    return true;
}

void CPeltoModularDevice::PortUp(PowerCause cause, const char* portText)
{
    if (cause == PowerCause::Sleep)
        PpDeviceSleep(0, portText);
    else
        PpDeviceSetPowerState(0, portText);
}
