#pragma once
// The keys the display holds down. Each press or release changes the state and gives the frame
// the display sends for it: the whole key field of that message, or the whole routing bitmap.

#include "SornKeyFrames.h"

#include <array>
#include <cstdint>
#include <vector>

namespace displaysim {

class DisplayKeyState {
public:
    // The routing bitmap covers `routingBitmapBytes` bytes (more when a higher cell is pressed).
    explicit DisplayKeyState(int routingBitmapBytes);

    // Key k of a message is 1-based (bit k - 1); std::out_of_range outside the message's keys.
    std::vector<uint8_t> Press(KeyMessage message, int key);
    std::vector<uint8_t> Release(KeyMessage message, int key);
    // Sets the whole field (raw bits, as sent) and gives its frame.
    std::vector<uint8_t> SetField(KeyMessage message, uint16_t value);
    // The current field of a message, as a frame (e.g. to tell the driver the state at start).
    std::vector<uint8_t> CurrentFrame(KeyMessage message) const;
    uint16_t Field(KeyMessage message) const;
    bool IsPressed(KeyMessage message, int key) const;

    // Routing keys by cell, 1-based (bit 0 of byte 0 is cell 1), cells 1 to 88.
    std::vector<uint8_t> PressRouting(int cell);
    std::vector<uint8_t> ReleaseRouting(int cell);
    bool IsRoutingPressed(int cell) const;

    // Every key up again.
    void Reset();

private:
    std::vector<uint8_t> SetKey(KeyMessage message, int key, bool pressed);
    std::vector<uint8_t> SetRouting(int cell, bool pressed);
    std::size_t Row(KeyMessage message) const;

    const int routingBitmapBytes;
    std::array<uint16_t, sizeof(kKeyMessages) / sizeof(kKeyMessages[0])> fields{};
    std::array<uint8_t, SornKeyFrames::kRoutingBitmapMaxBytes> routing{};
};

} // namespace displaysim
