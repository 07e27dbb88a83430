#pragma once
// The frames a display sends for its keys, as bytes on the wire (1B, identifier, payload with
// every data byte 1B doubled).

#include <cstdint>
#include <vector>

namespace displaysim {

// The key bit-field messages, by identifier.
enum class KeyMessage : uint8_t {
    Msg24 = 0x24,
    Msg28 = 0x28,
    Msg2B = 0x2B,
    Msg2C = 0x2C,
    Msg33 = 0x33,
    Msg34 = 0x34,
};

struct KeyMessageInfo {
    KeyMessage message;
    int keys;              // key k (1-based) is bit k - 1; 16-bit fields go high byte first
    bool pressedWhenSet;   // false: a cleared bit is a pressed key
    uint16_t idleValue;    // the field with no key pressed
};

// One row per key message the drivers act on.
inline constexpr KeyMessageInfo kKeyMessages[] = {
    {KeyMessage::Msg24, 8, true, 0x00},
    {KeyMessage::Msg28, 8, false, 0xFF},
    {KeyMessage::Msg2B, 8, true, 0x00},
    {KeyMessage::Msg2C, 16, true, 0x0000},
    {KeyMessage::Msg33, 16, true, 0x0000},
    {KeyMessage::Msg34, 8, true, 0x00},
};

// Row of a message, or null when `id` is not a key bit-field message.
const KeyMessageInfo* FindKeyMessage(uint8_t id);
const KeyMessageInfo& InfoOf(KeyMessage message);

namespace SornKeyFrames {

inline constexpr int kRoutingBitmapMaxBytes = 11;
inline constexpr uint8_t kRoutingBitmap = 0x22;
inline constexpr uint8_t kRoutingByte = 0x27;

// 1B, the identifier, then the payload with each 1B doubled.
std::vector<uint8_t> Frame(uint8_t identifier, const std::vector<uint8_t>& payload);
// A key bit field; throws std::out_of_range when the value does not fit an 8-bit message.
std::vector<uint8_t> KeyField(KeyMessage message, uint16_t value);
// Routing bitmap 0x22 of 1 to 11 bytes (std::invalid_argument otherwise).
std::vector<uint8_t> RoutingBitmap(const std::vector<uint8_t>& bitmap);
// Routing byte 0x27: b = cell number (1-based), 0 = all routing keys released.
std::vector<uint8_t> RoutingByte(uint8_t b);

} // namespace SornKeyFrames
} // namespace displaysim
