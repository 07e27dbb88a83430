/*
 * Reads the raw bytes from the line and gathers what they show about the display. Feed splits them
 * into frames with a small state machine, StartFrame opens a frame, and DataByte collects its
 * payload and passes a complete one to SingleUnitFrame or ModuleBlock. The routing bitmap is noted
 * byte by byte instead. The evidence only grows: maxima rise, flags are set, and module types are
 * added once.
 */
#include "LineObserver.h"

#include <algorithm>

namespace {
constexpr unsigned char kEscape = 0x1B;

// The single-unit display's key messages and their payload lengths; the routing bitmap
// 0x22 is open-ended and read byte by byte.
constexpr unsigned char kRoutingBitmap = 0x22;
constexpr unsigned char kRoutingKey = 0x27;
constexpr unsigned char kBrailleKeys8 = 0x2B;
constexpr unsigned char kBrailleKeys16 = 0x33;
constexpr unsigned char kModuleInfo = 0x50;
constexpr unsigned char kModuleData = 0x51;
// Eleven bytes of eight bits cover cells 1 to 88.
constexpr int kRoutingBitmapBytes = 11;

struct KeyFrame {
    unsigned char identifier;
    int length;
};
// A length counts payload bytes after the escape and the identifier, with a doubled escape counted
// as one.
constexpr KeyFrame kKeyFrames[] = {
    {0x24, 1},          {0x28, 1},           {0x2C, 2},        {0x34, 1}, // front keys
    {kBrailleKeys8, 1}, {kBrailleKeys16, 2}, {kRoutingKey, 1},
};

const KeyFrame* FindKeyFrame(unsigned char identifier)
{
    for (const KeyFrame& frame : kKeyFrames)
        if (frame.identifier == identifier) return &frame;
    return nullptr;
}
}

// State is kept between calls, so a frame may be split anywhere. The bytes 1B 27 05 report routing
// key 5; a 1B inside a payload arrives doubled.
void LineObserver::Feed(const unsigned char* bytes, int count)
{
    for (int i = 0; i < count; ++i) {
        const unsigned char byte = bytes[i];
        switch (state) {
        case kIdle:
            if (byte == kEscape) state = kIdentifier;
            break;
        case kIdentifier:
            // A doubled escape outside a frame is data and not a frame start, so the search begins
            // again.
            if (byte == kEscape)
                state = kIdle;
            else
                StartFrame(byte);
            break;
        case kPayload:
            if (escape) {
                escape = false;
                if (byte == kEscape)
                    DataByte(byte);
                else
                    StartFrame(byte); // a new frame cuts the old one short
            } else if (byte == kEscape) {
                escape = true;
            } else {
                DataByte(byte);
            }
            break;
        }
    }
}

void LineObserver::StartFrame(unsigned char id)
{
    identifier = id;
    payload.clear();
    escape = false;
    state = kPayload;
}

void LineObserver::DataByte(unsigned char byte)
{
    payload.push_back(byte);
    if (identifier == kRoutingBitmap) {
        // A twelfth byte cannot belong to the bitmap, so it is dropped and the frame ends.
        if (payload.size() > kRoutingBitmapBytes)
            state = kIdle;
        else
            NoteRoutingByte(static_cast<int>(payload.size()) - 1, byte);
        return;
    }
    if (identifier == kModuleInfo || identifier == kModuleData) {
        // The first byte counts the bytes after it: 9 makes the block complete at ten bytes. A 0
        // is treated as 1, so that the block still ends.
        const std::size_t length = std::max<std::size_t>(payload.front(), 1);
        if (payload.size() == length + 1) ModuleBlock();
        return;
    }
    const KeyFrame* frame = FindKeyFrame(identifier);
    if (frame == nullptr) return; // a message the finder does not read: skipped to the next frame
    if (static_cast<int>(payload.size()) == frame->length) SingleUnitFrame();
}

void LineObserver::SingleUnitFrame()
{
    state = kIdle;
    evidence.singleUnitKeys = true;
    switch (identifier) {
    case kRoutingKey:
        // Key 0 is no cell and leaves the maximum alone.
        if (payload[0] != 0) evidence.highestRoutingCell = std::max<int>(evidence.highestRoutingCell, payload[0]);
        break;
    case kBrailleKeys8:
        NoteBrailleKeys(payload[0]);
        break;
    case kBrailleKeys16:
        // The high byte comes first: 02 00 sets bit 9, which is key 10.
        NoteBrailleKeys(static_cast<unsigned>(payload[0]) << 8 | payload[1]);
        break;
    default:
        evidence.frontKeySeen = true;
        break;
    }
}

void LineObserver::NoteBrailleKeys(unsigned bits)
{
    for (int bit = 0; bit < 16; ++bit) {
        if ((bits & (1u << bit)) == 0) continue;
        evidence.brailleKeySeen = true;
        evidence.highestBrailleKey = std::max(evidence.highestBrailleKey, bit + 1);
    }
}

void LineObserver::NoteRoutingByte(int position, unsigned char byte)
{
    evidence.singleUnitKeys = true;
    // Only the highest bit matters for the maximum, hence the search from the top. Byte 80 at
    // position 4 gives 4 * 8 + 7 + 1 = cell 40.
    for (int bit = 7; bit >= 0; --bit) {
        if ((byte & (1u << bit)) == 0) continue;
        evidence.highestRoutingCell = std::max(evidence.highestRoutingCell, position * 8 + bit + 1);
        break;
    }
}

void LineObserver::ModuleBlock()
{
    state = kIdle;
    evidence.moduleBlocks = true;
    // Module information: type and serial number (low byte first), four bytes, the event.
    if (identifier != kModuleInfo || payload.size() < 10 || payload[9] != 1) return;
    const uint16_t type = static_cast<uint16_t>(payload[1] | payload[2] << 8);
    // A module may announce itself repeatedly; its type is kept once.
    if (std::find(evidence.moduleTypes.begin(), evidence.moduleTypes.end(), type) == evidence.moduleTypes.end())
        evidence.moduleTypes.push_back(type);
}
