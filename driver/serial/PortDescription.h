#pragma once
// The host's port description: a port name, optionally followed by a colon and line
// settings in the platform's mode syntax ("COM1:9600,n,8,1").

#include <string>

struct PortDescription {
    static constexpr std::size_t kPortNameLimit = 39;

    std::string portName;      // cut to kPortNameLimit characters
    std::string lineSettings;  // without a colon: the whole text

    static PortDescription Split(const char* text);

    // The port in the Win32 device namespace: \\.\<name>
    std::string DevicePath() const;
};
