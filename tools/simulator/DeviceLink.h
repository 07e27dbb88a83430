#pragma once
// The symbolic link through which the driver finds the display (Wine maps COMn to it).
//
// While the display is unplugged the link points at kUnpluggedTarget, a name that can never
// exist (the kernel alone names entries under /dev/pts, and only with numbers). Leaving it at the
// old /dev/pts/N would be unsafe: the kernel hands that number to the next pty anyone opens, and
// a reconnecting driver would then talk to someone else's terminal. A dangling link and a
// missing one look the same to Wine (the port opens; configuring it fails).

#include <string>

namespace displaysim {

class DeviceLink {
public:
    static constexpr const char* kUnpluggedTarget = "/dev/pts/unplugged-display";

    explicit DeviceLink(std::string path);
    // Removes the link if it still points where this object last pointed it.
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Creates or replaces the link in one step (the path never goes missing in between).
    // Refuses, with std::system_error, to replace anything that is not a symbolic link.
    void PointAt(const std::string& target);
    const std::string& Path() const { return path; }
    const std::string& Target() const { return target; }

private:
    std::string path;
    std::string target;
};

} // namespace displaysim
