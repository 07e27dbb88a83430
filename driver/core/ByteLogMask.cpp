#include "ByteLogMask.h"

namespace {
constexpr uint8_t kEscape = 0x1B;
constexpr std::size_t kToTheEnd = static_cast<std::size_t>(-1);

// Payload lengths of the frames a key-protocol display sends; 0 for none or an open end.
std::size_t KeyFrameLength(uint8_t identifier)
{
    switch (identifier) {
    case 0x06:
        return 3;
    case 0x21:
        return 8;
    case 0x26:
    case 0x2C:
    case 0x2D:
    case 0x33:
        return 2;
    case 0x42:
    case 0x84:
    case 0x8C:
        return 16;
    case 0x8A:
        return 8;
    case 0x01:
    case 0x05:
    case 0x09:
    case 0x0A:
    case 0x14:
    case 0x16:
    case 0x17:
    case 0x23:
    case 0x24:
    case 0x25:
    case 0x27:
    case 0x28:
    case 0x29:
    case 0x2B:
    case 0x34:
    case 0x7F:
        return 1;
    default:
        return 0;
    }
}
}

void ByteLogMask::Reset()
{
    sent = Frame{};
    read = Frame{};
}

void ByteLogMask::Mark(ByteLog::Direction direction, const uint8_t* bytes, std::size_t count, uint8_t* masked)
{
    Frame& frame = direction == ByteLog::Direction::Sent ? sent : read;
    // A key-protocol driver writes whole frames, so each of its writes starts afresh; a
    // modular one writes a cell block's header and its cells apart.
    if (direction == ByteLog::Direction::Sent && protocol == Protocol::Key) frame = Frame{};
    for (std::size_t i = 0; i < count; ++i) masked[i] = MarkByte(direction, frame, bytes[i]);
}

void ByteLogMask::Begin(ByteLog::Direction direction, Frame& frame, uint8_t identifier)
{
    frame.length = 0;
    frame.done = 0;
    frame.keep = 0;
    frame.hide = 0;
    frame.escape = false;
    const bool toDisplay = direction == ByteLog::Direction::Sent;
    if (protocol == Protocol::Module) {
        // 1B 50 / 1B 51 and a length byte; the driver's cell blocks start with type, serial
        // number, two zero bytes and the cell count.
        if (identifier == 0x50 || identifier == 0x51) {
            frame.phase = Frame::Phase::Length;
            if (toDisplay && identifier == 0x51) {
                frame.keep = 7;
                frame.hide = kToTheEnd;
            }
        } else {
            frame.phase = identifier == 0x40 && !toDisplay ? Frame::Phase::Raw : Frame::Phase::Idle;
        }
        return;
    }
    if (toDisplay) {
        // The driver's frames run to the end of their write; the cell frame's all cells.
        frame.phase = Frame::Phase::Payload;
        if (identifier == 0x01) frame.hide = kToTheEnd;
        return;
    }
    if (identifier == 0x40) {
        frame.phase = Frame::Phase::Raw; // one byte taken as it is, even 1B
        return;
    }
    frame.length = KeyFrameLength(identifier);
    // 0x20 and 0x22 are routing bitmaps that run until the next frame.
    frame.phase = frame.length || identifier == 0x20 || identifier == 0x22 ? Frame::Phase::Payload : Frame::Phase::Idle;
    if (identifier == 0x2B || identifier == 0x33) frame.hide = kToTheEnd;
}

// One data byte of the payload: masked or not, and the frame ended after its last.
uint8_t ByteLogMask::Data(Frame& frame)
{
    std::size_t index = frame.done++;
    uint8_t hidden = index >= frame.keep && (frame.hide == kToTheEnd || index - frame.keep < frame.hide) ? 1 : 0;
    if (frame.length && frame.done >= frame.length) frame.phase = Frame::Phase::Idle;
    return hidden;
}

uint8_t ByteLogMask::MarkByte(ByteLog::Direction direction, Frame& frame, uint8_t byte)
{
    switch (frame.phase) {
    case Frame::Phase::Idle:
        if (byte == kEscape) frame.phase = Frame::Phase::Identifier;
        return 0;
    case Frame::Phase::Identifier:
        if (byte == kEscape) {
            frame.phase = Frame::Phase::Idle;
            return 0;
        }
        Begin(direction, frame, byte);
        return 0;
    case Frame::Phase::Length:
        // The length byte is structure; a 1B length comes doubled.
        if (frame.escape) {
            frame.escape = false;
            if (byte != kEscape) {
                Begin(direction, frame, byte);
                return 0;
            }
        } else if (byte == kEscape) {
            frame.escape = true;
            return 0;
        }
        frame.length = byte;
        frame.phase = byte ? Frame::Phase::Payload : Frame::Phase::Idle;
        return 0;
    case Frame::Phase::Raw:
        frame.phase = Frame::Phase::Idle;
        return 0;
    case Frame::Phase::Payload:
        break;
    }
    if (frame.escape) {
        frame.escape = false;
        if (byte == kEscape) return Data(frame); // the second of a doubled 1B
        // A 1B that began a new frame: this is its identifier.
        Begin(direction, frame, byte);
        return 0;
    }
    if (byte == kEscape) {
        // Masked if it is the first of a doubled data byte: which it is, only the next byte
        // tells, so a 1B inside a masked stretch is masked.
        frame.escape = true;
        std::size_t index = frame.done;
        return index >= frame.keep && (frame.hide == kToTheEnd || index - frame.keep < frame.hide) ? 1 : 0;
    }
    return Data(frame);
}
