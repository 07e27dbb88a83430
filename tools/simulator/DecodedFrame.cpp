/*
 * Gives names to frame kinds and prints bytes as hexadecimal text, for showing decoded frames.
 */
#include "DecodedFrame.h"

namespace displaysim {

const char* FrameKindName(FrameKind kind)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new kind; a value outside the enumeration gets "?".
    switch (kind) {
    case FrameKind::Cells: return "cells";
    case FrameKind::Startup05: return "start-up 05";
    case FrameKind::Startup12: return "start-up 12";
    case FrameKind::Incomplete: return "incomplete";
    case FrameKind::Unknown: return "unknown";
    case FrameKind::ModuleQuery: return "module query";
    case FrameKind::ModuleAck: return "module acknowledgement";
    case FrameKind::ModuleCells: return "module cells";
    }
    return "?";
}

std::string HexBytes(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (uint8_t b : bytes) {
        // The space goes before each byte but the first, so none trails.
        if (!text.empty()) text += ' ';
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

} // namespace displaysim
