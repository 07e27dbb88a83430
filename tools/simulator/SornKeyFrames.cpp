/*
 * Builds the byte frames a display sends for its keys and looks up how each key message is laid
 * out. KeyField, RoutingBitmap and RoutingByte check or split their values and hand the payload to
 * Frame, which does the escaping for all three.
 */
#include "SornKeyFrames.h"

#include <stdexcept>
#include <string>

namespace displaysim {

namespace {
constexpr uint8_t kEscape = 0x1B;
}

const KeyMessageInfo* FindKeyMessage(uint8_t id)
{
    for (const KeyMessageInfo& info : kKeyMessages)
        if (static_cast<uint8_t>(info.message) == id) return &info;
    return nullptr;
}

const KeyMessageInfo& InfoOf(KeyMessage message)
{
    // For callers that need a row: an unknown message throws, where FindKeyMessage returns null.
    const KeyMessageInfo* info = FindKeyMessage(static_cast<uint8_t>(message));
    if (info == nullptr) throw std::invalid_argument("not a key message");
    return *info;
}

namespace SornKeyFrames {

std::vector<uint8_t> Frame(uint8_t identifier, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> bytes{kEscape, identifier};
    // Only payload bytes are doubled: identifier 24 with payload 1B 01 gives 1B 24 1B 1B 01.
    for (uint8_t b : payload) {
        bytes.push_back(b);
        if (b == kEscape) bytes.push_back(kEscape);
    }
    return bytes;
}

std::vector<uint8_t> KeyField(KeyMessage message, uint16_t value)
{
    const KeyMessageInfo& info = InfoOf(message);
    const uint8_t id = static_cast<uint8_t>(message);
    // High byte first: 0100 for message 2C, which is key 9, goes out as 1B 2C 01 00.
    if (info.keys == 16)
        return Frame(id, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)});
    if (value > 0xFF)
        throw std::out_of_range("value " + std::to_string(value) + " does not fit an 8-bit key message");
    return Frame(id, {static_cast<uint8_t>(value)});
}

std::vector<uint8_t> RoutingBitmap(const std::vector<uint8_t>& bitmap)
{
    if (bitmap.empty() || bitmap.size() > static_cast<std::size_t>(kRoutingBitmapMaxBytes))
        throw std::invalid_argument("a routing bitmap has 1 to 11 bytes");
    return Frame(kRoutingBitmap, bitmap);
}

std::vector<uint8_t> RoutingByte(uint8_t b)
{
    return Frame(kRoutingByte, {b});
}

} // namespace SornKeyFrames
} // namespace displaysim
