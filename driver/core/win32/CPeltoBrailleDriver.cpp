#include "CPeltoBrailleDriver.h"

#include "CBrailleSerialDevice.h"
#include "CDriverWindow.h"
#include "ModelTable.h"
#include "ProfileDefinitionFile.h"

HMODULE CPeltoBrailleDriver::dllModule = nullptr;

namespace {
// The one driver object of the DLL, constructed when the host loads it.
CPeltoBrailleDriver theDriver;
}

CPeltoBrailleDriver::CPeltoBrailleDriver() : session(*this, ThisModel()) {}
CPeltoBrailleDriver::~CPeltoBrailleDriver() = default;

CPeltoBrailleDriver& CPeltoBrailleDriver::TheDriver() { return theDriver; }

CalendarDate CPeltoBrailleDriver::Today()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay};
}

bool CPeltoBrailleDriver::StartWorker(std::function<void()> routine) { return watchdog.Start(std::move(routine)); }

unsigned long CPeltoBrailleDriver::WorkerHandle()
{
    return watchdog.Exists() ? static_cast<unsigned long>(reinterpret_cast<uintptr_t>(watchdog.ThreadHandle())) : 0;
}

bool CPeltoBrailleDriver::WorkerLock()
{
    // Given up once a stop is requested, because the thread that stops the watchdog may hold
    // the lock itself, or may have left the watchdog to end by itself.
    for (;;) {
        if (watchdog.StopRequested(0)) return false;
        if (lock.TryEnter()) {
            if (!watchdog.StopRequested(0)) return true;
            lock.Leave();
            return false;
        }
        if (watchdog.StopRequested(5)) return false;
    }
}

void CPeltoBrailleDriver::OpenWindow(WindowEvents& events)
{
    CDriverWindow::Create(events);
    userThreadId = GetCurrentThreadId();
}

void CPeltoBrailleDriver::CloseWindow() { CDriverWindow::Destroy(); }

void CPeltoBrailleDriver::WakeAfter(uint32_t ms) { CDriverWindow::WakeAfter(ms); }

std::unique_ptr<SerialPort> CPeltoBrailleDriver::OpenPort(const char* portText, const PortOptions& options)
{
    auto port = std::make_unique<CBrailleSerialDevice>(options);
    if (!port->Init(portText, CDriverWindow::Handle())) return nullptr;
    return port;
}

std::unique_ptr<DefinitionFile> CPeltoBrailleDriver::OpenDefinitionFile()
{
    return std::make_unique<ProfileDefinitionFile>(dllModule);
}

uintptr_t CPeltoBrailleDriver::UserKeyboardLayout()
{
    return reinterpret_cast<uintptr_t>(GetKeyboardLayout(userThreadId));
}
