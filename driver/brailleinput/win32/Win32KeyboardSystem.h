#pragma once
// The system's keyboard for the braille keyboard: key scans in a layout, ANSI conversions,
// and SendInput.

#include <windows.h>

#include <vector>

#include "KeyboardSystem.h"

class Win32KeyboardSystem : public KeyboardSystem {
public:
    uint16_t ScanCharacter(uint16_t character, uintptr_t layout, bool isNt) override;
    std::string ToAnsi(uint16_t character) override;
    std::u16string FromAnsi(const std::string& text) override;
    int SendKeys(const std::vector<KeyRecord>& records) override;

    static std::vector<INPUT> ToInput(const std::vector<KeyRecord>& records);
    // True on the NT family of systems.
    static bool IsNtPlatform();
};
