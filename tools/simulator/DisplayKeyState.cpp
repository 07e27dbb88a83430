/*
 * Holds one bit field per key message and one routing bitmap, and turns each change into the frame
 * to send. The fields run parallel to kKeyMessages: Row finds the index that serves both. The
 * class has no lock of its own, so callers sharing an object must serialise their calls.
 */
#include "DisplayKeyState.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace displaysim {

namespace {
constexpr int kRoutingCells = SornKeyFrames::kRoutingBitmapMaxBytes * 8;
}

DisplayKeyState::DisplayKeyState(int routingBitmapBytes) : routingBitmapBytes(routingBitmapBytes)
{
    if (routingBitmapBytes < 1 || routingBitmapBytes > SornKeyFrames::kRoutingBitmapMaxBytes)
        throw std::invalid_argument("a routing bitmap has 1 to 11 bytes");
    Reset();
}

void DisplayKeyState::Reset()
{
    // Idle is not simply 0: where a pressed key clears its bit, the table's idle value says which
    // bits are set at rest.
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = kKeyMessages[i].idleValue;
    routing.fill(0);
}

std::size_t DisplayKeyState::Row(KeyMessage message) const
{
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (kKeyMessages[i].message == message) return i;
    throw std::invalid_argument("not a key message");
}

std::vector<uint8_t> DisplayKeyState::Press(KeyMessage message, int key) { return SetKey(message, key, true); }
std::vector<uint8_t> DisplayKeyState::Release(KeyMessage message, int key) { return SetKey(message, key, false); }

std::vector<uint8_t> DisplayKeyState::SetKey(KeyMessage message, int key, bool pressed)
{
    const std::size_t row = Row(message);
    const KeyMessageInfo& info = kKeyMessages[row];
    if (key < 1 || key > info.keys)
        throw std::out_of_range("key " + std::to_string(key) + " is not 1 to " + std::to_string(info.keys));
    const uint16_t bit = static_cast<uint16_t>(1u << (key - 1));
    // Some messages may report a pressed key as a cleared bit. Comparing with pressedWhenSet
    // covers both: with it false, pressing key 3 clears bit 2 and releasing it sets the bit again.
    if (pressed == info.pressedWhenSet)
        fields[row] |= bit;
    else
        fields[row] &= static_cast<uint16_t>(~bit);
    return SornKeyFrames::KeyField(message, fields[row]);
}

std::vector<uint8_t> DisplayKeyState::SetField(KeyMessage message, uint16_t value)
{
    // The frame is made before the field is stored, so an exception from KeyField leaves the state
    // as it was.
    std::vector<uint8_t> frame = SornKeyFrames::KeyField(message, value);
    fields[Row(message)] = value;
    return frame;
}

std::vector<uint8_t> DisplayKeyState::CurrentFrame(KeyMessage message) const
{
    return SornKeyFrames::KeyField(message, Field(message));
}

uint16_t DisplayKeyState::Field(KeyMessage message) const { return fields[Row(message)]; }

bool DisplayKeyState::IsPressed(KeyMessage message, int key) const
{
    const std::size_t row = Row(message);
    const KeyMessageInfo& info = kKeyMessages[row];
    // A query for a key outside the range answers false, where Press and Release throw.
    if (key < 1 || key > info.keys) return false;
    const bool set = (fields[row] >> (key - 1)) & 1u;
    return set == info.pressedWhenSet;
}

std::vector<uint8_t> DisplayKeyState::PressRouting(int cell) { return SetRouting(cell, true); }
std::vector<uint8_t> DisplayKeyState::ReleaseRouting(int cell) { return SetRouting(cell, false); }

std::vector<uint8_t> DisplayKeyState::SetRouting(int cell, bool pressed)
{
    if (cell < 1 || cell > kRoutingCells)
        throw std::out_of_range("routing cell " + std::to_string(cell) + " is not 1 to "
                                + std::to_string(kRoutingCells));
    // Cell 10 has index 9, which is bit 1 of byte 1.
    const int index = cell - 1;
    const uint8_t bit = static_cast<uint8_t>(1u << (index % 8));
    if (pressed)
        routing[index / 8] |= bit;
    else
        routing[index / 8] &= static_cast<uint8_t>(~bit);

    // Long enough for the display's cells, the key just changed and every key still held.
    std::size_t length = static_cast<std::size_t>(routingBitmapBytes);
    // On a 40-cell display the bitmap is 5 bytes long. Pressing cell 50 (index 49, byte 6) makes
    // it 7, and so does releasing it, since the driver must see that byte go back to 0. The next
    // change of a low cell is 5 bytes long again, unless a higher key is still held.
    length = std::max(length, static_cast<std::size_t>(index / 8 + 1));
    for (std::size_t i = length; i < routing.size(); ++i)
        if (routing[i] != 0) length = i + 1;
    return SornKeyFrames::RoutingBitmap(std::vector<uint8_t>(routing.begin(), routing.begin() + length));
}

bool DisplayKeyState::IsRoutingPressed(int cell) const
{
    if (cell < 1 || cell > kRoutingCells) return false;
    return (routing[(cell - 1) / 8] >> ((cell - 1) % 8)) & 1u;
}

} // namespace displaysim
