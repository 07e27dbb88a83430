/*
 * Finds the COM ports by merging two sources, the registry's device map and the devices of the
 * ports class, then opens each one briefly to see its state. Ports keeps names found in either
 * source, since neither need hold them all, and looks up the friendly name by port name. Probe
 * works alone as well, for a single name. The names from both sources pass through Trimmed first,
 * so that they compare equal.
 */
#include "SerialPortList.h"

#include "SystemMessage.h"

#include <windows.h>
#include <setupapi.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {
// {4D36E978-E325-11CE-BFC1-08002BE10318}: the device class of serial and parallel ports.
const GUID kPortsClass = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\0' || text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::vector<std::string> DeviceMapPorts()
{
    std::vector<std::string> names;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        char valueName[256];
        BYTE data[256];
        // One byte is held back for the terminator set below, as registry strings need not end in
        // one.
        DWORD nameSize = sizeof valueName, dataSize = sizeof data - 1, type = 0;
        if (RegEnumValueA(key, i, valueName, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
        if (type != REG_SZ) continue;
        data[dataSize] = 0;
        names.push_back(Trimmed(reinterpret_cast<char*>(data)));
    }
    RegCloseKey(key);
    return names;
}

// Port name to friendly name, for the ports Device Manager knows.
std::map<std::string, std::string> FriendlyNames()
{
    std::map<std::string, std::string> names;
    HDEVINFO set = SetupDiGetClassDevsA(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return names;
    SP_DEVINFO_DATA device{};
    // SetupAPI checks cbSize to know the structure's version and fails without it.
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) continue;
        char port[64] = {};
        DWORD size = sizeof port - 1, type = 0;
        const bool named =
            RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<BYTE*>(port), &size) == ERROR_SUCCESS &&
            type == REG_SZ;
        RegCloseKey(key);
        if (!named) continue;
        char friendly[256] = {};
        if (SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_FRIENDLYNAME, nullptr,
                                              reinterpret_cast<BYTE*>(friendly), sizeof friendly - 1, nullptr))
            names[Trimmed(port)] = Trimmed(friendly);
    }
    SetupDiDestroyDeviceInfoList(set);
    return names;
}

// Expects at least three characters before the digits. Numbers put COM2 before COM10, which a text
// sort would reverse.
int PortNumber(const std::string& name)
{
    return std::atoi(name.c_str() + 3);
}
}

PortEntry SerialPortList::Probe(const std::string& name, const std::string& friendlyName)
{
    PortEntry port;
    port.name = name;
    port.friendlyName = friendlyName;
    const std::string path = "\\\\.\\" + name;
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Read at once, before another call can replace it.
    DWORD error = GetLastError();
    if (handle != INVALID_HANDLE_VALUE) {
        // A port whose device has gone (an adapter pulled out) may still open; it has no state.
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        const bool alive = GetCommState(handle, &dcb);
        // Taken before CloseHandle, which may change it.
        error = GetLastError();
        CloseHandle(handle);
        if (alive) return port;
    }
    // Another program holds the port: serial ports open for one handle at a time.
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
        port.state = PortEntry::State::InUse;
    } else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || handle != INVALID_HANDLE_VALUE) {
        // Also reached when the port opened but gave no state; handle is closed by then and serves
        // only as a mark that it did.
        port.state = PortEntry::State::Missing;
    } else {
        port.state = PortEntry::State::Unusable;
        port.reason = Trimmed(SystemMessage(error));
    }
    return port;
}

std::vector<PortEntry> SerialPortList::Ports()
{
    const std::map<std::string, std::string> friendly = FriendlyNames();
    std::vector<std::string> names = DeviceMapPorts();
    for (const auto& entry : friendly)
        if (std::find(names.begin(), names.end(), entry.first) == names.end()) names.push_back(entry.first);
    std::vector<std::string> ports;
    // The ports class covers parallel ports too, so LPT names are dropped here, along with repeats
    // and a bare COM without a number.
    for (const std::string& name : names)
        if (name.size() > 3 && name.compare(0, 3, "COM") == 0 &&
            std::find(ports.begin(), ports.end(), name) == ports.end())
            ports.push_back(name);
    std::sort(ports.begin(), ports.end(),
              [](const std::string& a, const std::string& b) { return PortNumber(a) < PortNumber(b); });
    std::vector<PortEntry> result;
    for (const std::string& name : ports) {
        const auto found = friendly.find(name);
        // A port known only to the device map gets an empty friendly name.
        result.push_back(Probe(name, found == friendly.end() ? "" : found->second));
    }
    return result;
}
