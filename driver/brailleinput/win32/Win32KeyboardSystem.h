#pragma once
// The system's keyboard for the braille keyboard: key scans in a layout, ANSI conversions,
// and SendInput. The records of a chord go to a sink that calls SendInput later (the driver
// does it once its lock is given up), or straight to SendInput without one.

#include <windows.h>

#include <functional>
#include <vector>

#include "KeyboardSystem.h"

class Win32KeyboardSystem : public KeyboardSystem {
public:
    using Sink = std::function<void(std::vector<INPUT>&&)>;
    explicit Win32KeyboardSystem(Sink sink = nullptr) : sink(std::move(sink)) {}

    uint16_t ScanCharacter(uint16_t character, uintptr_t layout, bool isNt) override;
    std::string ToAnsi(uint16_t character) override;
    std::u16string FromAnsi(const std::string& text) override;
    int SendKeys(const std::vector<KeyRecord>& records) override;

    static std::vector<INPUT> ToInput(const std::vector<KeyRecord>& records);
    // True on the NT family of systems.
    static bool IsNtPlatform();

private:
    Sink sink;
};
