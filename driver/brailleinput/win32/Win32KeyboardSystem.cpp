/*
 * Maps the keyboard interface onto Win32 calls for key scans, ANSI conversion and keystroke
 * injection. The class holds no data, so its calls need no order; SendKeys has ToInput translate
 * the records first.
 */
#include "Win32KeyboardSystem.h"

uint16_t Win32KeyboardSystem::ScanCharacter(uint16_t character, uintptr_t layout, bool isNt)
{
    HKL hkl = reinterpret_cast<HKL>(layout);
    SHORT scan = isNt ? VkKeyScanExW(static_cast<WCHAR>(character), hkl)
                      : VkKeyScanExA(static_cast<CHAR>(character & 0xFF), hkl);
    // The cast keeps the bits, so the system's -1 for no key becomes 0xFFFF; virtual key 0x41 with
    // Shift is 0x0141.
    return static_cast<uint16_t>(scan);
}

std::string Win32KeyboardSystem::ToAnsi(uint16_t character)
{
    WCHAR wide = static_cast<WCHAR>(character);
    char bytes[10] = {};
    int length = WideCharToMultiByte(CP_ACP, 0, &wide, 1, bytes, sizeof bytes, nullptr, nullptr);
    // One character goes in with an explicit length, so no terminator is counted; a failure's 0
    // gives an empty string.
    return std::string(bytes, length > 0 ? length : 0);
}

std::u16string Win32KeyboardSystem::FromAnsi(const std::string& text)
{
    if (text.empty()) return u"";
    std::vector<WCHAR> wide(text.size() + 1);
    int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                     static_cast<int>(wide.size()));
    return std::u16string(wide.begin(), wide.begin() + (length > 0 ? length : 0));
}

std::vector<INPUT> Win32KeyboardSystem::ToInput(const std::vector<KeyRecord>& records)
{
    std::vector<INPUT> inputs(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        INPUT& input = inputs[i];
        input.type = INPUT_KEYBOARD;
        // KEYEVENTF_UNICODE requires a virtual key of 0 and takes the character from wScan.
        input.ki.wVk = records[i].unicode ? 0 : records[i].vk;
        input.ki.wScan = records[i].unicode ? records[i].character : 0;
        input.ki.dwFlags = (records[i].release ? KEYEVENTF_KEYUP : 0) | (records[i].unicode ? KEYEVENTF_UNICODE : 0);
        input.ki.time = 0;
        input.ki.dwExtraInfo = 0;
    }
    return inputs;
}

int Win32KeyboardSystem::SendKeys(const std::vector<KeyRecord>& records)
{
    std::vector<INPUT> inputs = ToInput(records);
    if (inputs.empty()) return 0;
    // One call for the whole array keeps other input from landing between the keystrokes.
    return static_cast<int>(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)));
}

bool Win32KeyboardSystem::IsNtPlatform()
{
    OSVERSIONINFOA version = {};
    // GetVersionExA fails unless the structure's size is set beforehand.
    version.dwOSVersionInfoSize = sizeof version;  // 148 bytes
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}
