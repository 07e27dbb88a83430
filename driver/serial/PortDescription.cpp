/*
 * Splits at the first colon only, so settings may contain further colons; null counts as empty
 * text.
 */
#include "PortDescription.h"

#include <cstring>

PortDescription PortDescription::Split(const char* text)
{
    PortDescription port;
    if (!text) text = "";
    const char* colon = std::strchr(text, ':');
    if (colon) {
        port.portName.assign(text, colon);
        port.lineSettings = colon + 1;
    } else {
        port.portName = text;
        port.lineSettings = text;
    }
    if (port.portName.size() > kPortNameLimit) port.portName.resize(kPortNameLimit);
    return port;
}

// The prefix lets CreateFile open ports above COM9 too.
std::string PortDescription::DevicePath() const { return "\\\\.\\" + portName; }
