#pragma once
// What the simulated displays send for the keys a user presses while the finder listens.

#include "ModelTable.h"
#include "ModularDisplay.h"
#include "SornKeyFrames.h"

#include <cstdint>
#include <vector>

namespace finder_test {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// A routing key of a single-unit display pressed and let go, through bitmap 0x22.
inline Bytes RoutingKey(int cell)
{
    Bytes bitmap(static_cast<std::size_t>((cell + 7) / 8), 0);
    bitmap[static_cast<std::size_t>((cell - 1) / 8)] = static_cast<uint8_t>(1u << ((cell - 1) % 8));
    Bytes bytes = displaysim::SornKeyFrames::RoutingBitmap(bitmap);
    Append(bytes, displaysim::SornKeyFrames::RoutingBitmap(Bytes(bitmap.size(), 0)));
    return bytes;
}

// Braille input key k (1 to 16) through message 0x33, pressed and let go.
inline Bytes BrailleKey(int key)
{
    using displaysim::KeyMessage;
    Bytes bytes = displaysim::SornKeyFrames::KeyField(KeyMessage::Msg33, static_cast<uint16_t>(1u << (key - 1)));
    Append(bytes, displaysim::SornKeyFrames::KeyField(KeyMessage::Msg33, 0));
    return bytes;
}

// The user presses the rightmost routing key and dot 1 (and key 11 when asked to).
inline Bytes UserPresses(const ModelInfo& model, bool key11 = false)
{
    Bytes bytes;
    if (model.protocol == DeviceProtocol::Module) {
        displaysim::ModularDisplay display(model.textCells);
        return display.RoutingBlocks(model.textCells);
    }
    Append(bytes, RoutingKey(model.textCells));
    Append(bytes, BrailleKey(1));
    if (key11) Append(bytes, BrailleKey(11));
    return bytes;
}

// A modular display's answer to the module query.
inline Bytes ModuleAnswer(const ModelInfo& model)
{
    displaysim::ModularDisplay display(model.textCells);
    displaysim::DecodedFrame query;
    query.kind = displaysim::FrameKind::ModuleQuery;
    return display.Answer(query);
}

} // namespace finder_test
