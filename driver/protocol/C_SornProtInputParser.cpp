/*
 * Turns the display's byte stream into messages and key changes. A frame is 1B, an identifier and
 * a payload; ParseByte drives a state machine that looks the identifier up in a table, undoes the
 * doubling of 1B and calls the row's handler. Key messages carry the state of whole groups of
 * keys, so they are compared with the remembered state and only the differences reach the key
 * handlers. That memory outlives the frames, and ResetKeyMemory restores its starting values.
 */
#include "C_SornProtInputParser.h"

#include <array>

using Parser = C_SornProtInputParser;

// Static, so one buffer and one pair of escape flags serve all parser objects: two parsers must
// not be in the middle of a frame at the same time.
unsigned char Parser::FrameBuffer[Parser::kFrameBufferSize];
bool Parser::PayloadEscapePending = false;
bool Parser::BitmapEscapePending = false;

namespace {
// How a frame's payload is collected and handed on.
enum class FrameKind : unsigned char {
    EndOfFrame,      // 1B 1B outside a payload: back to idle
    OneByte,         // handler(byte)
    Discard,         // one byte, thrown away
    Raw,             // one byte taken as it is, even 1B
    Buffer,          // handler(buffer, length)
    ValueHighFirst,  // handler(byte 1 * 256 + byte 2)
    ValueLowFirst,   // handler(byte 1 + byte 2 * 256)
    ByteAndValue,    // handler(byte 1, byte 2 * 256 + byte 3)
    Text,            // stored up to and including 0D, at most the frame buffer
    Bitmap,          // open-ended routing bitmap, evaluated byte by byte
};
}

// One line of the frame table. The handler's signature picks the constructor and thereby the
// pointer that is filled, but the kind decides which pointer is called. The two must match: a
// OneByte row given a buffer handler would compile and then call a null onByte.
struct C_SornProtInputParser::FrameRow {
    using ByteHandler = void (Parser::*)(unsigned char);
    using BufferHandler = void (Parser::*)(const unsigned char*, int);
    using ValueHandler = void (Parser::*)(uint16_t);
    using ByteValueHandler = void (Parser::*)(unsigned char, uint16_t);
    using KeyHandler = void (Parser::*)(int16_t, unsigned char);

    constexpr FrameRow(unsigned char id, FrameKind k, int len)
        : identifier(id), kind(k), length(len) {}
    constexpr FrameRow(unsigned char id, FrameKind k, int len, ByteHandler h)
        : identifier(id), kind(k), length(len), onByte(h) {}
    constexpr FrameRow(unsigned char id, FrameKind k, int len, BufferHandler h, bool dropAtEscape = false)
        : identifier(id), kind(k), length(len), droppedAtEscape(dropAtEscape), onBuffer(h) {}
    constexpr FrameRow(unsigned char id, FrameKind k, int len, ValueHandler h)
        : identifier(id), kind(k), length(len), onValue(h) {}
    constexpr FrameRow(unsigned char id, FrameKind k, int len, ByteValueHandler h)
        : identifier(id), kind(k), length(len), onByteAndValue(h) {}
    constexpr FrameRow(unsigned char id, FrameKind k, int len, KeyHandler h)
        : identifier(id), kind(k), length(len), onKey(h) {}

    unsigned char identifier;
    FrameKind kind;
    int length;                    // payload bytes (at most)
    bool droppedAtEscape = false;  // a data byte 1B in its payload drops the frame
    ByteHandler onByte = nullptr;
    BufferHandler onBuffer = nullptr;
    ValueHandler onValue = nullptr;
    ByteValueHandler onByteAndValue = nullptr;
    KeyHandler onKey = nullptr;
};

const Parser::FrameRow* Parser::FindFrame(unsigned char identifier)
{
    using K = FrameKind;
    // Every identifier a display sends. Not listed (0x00, 0x62..0x64, ...): back to idle.
    static constexpr FrameRow kFrames[] = {
        {0x01, K::OneByte, 1, &Parser::OnMessage01},
        {0x05, K::OneByte, 1, &Parser::OnMessage05},
        {0x06, K::ByteAndValue, 3, &Parser::OnMessage06},
        {0x09, K::OneByte, 1, &Parser::OnMessage09},
        {0x0A, K::OneByte, 1, &Parser::OnMessage0A},
        {0x0B, K::Text, kFrameBufferSize, &Parser::OnMessage0B},
        {0x14, K::OneByte, 1, &Parser::OnMessage14},
        {0x16, K::OneByte, 1, &Parser::OnMessage16},
        {0x17, K::OneByte, 1, &Parser::OnMessage17},
        {0x1B, K::EndOfFrame, 0},
        {0x20, K::Bitmap, kRoutingBytes, &Parser::OnKey20},
        {0x21, K::Buffer, 8, &Parser::OnMessage21},
        {0x22, K::Bitmap, kRoutingBytes, &Parser::OnKey22},
        {0x23, K::OneByte, 1, &Parser::OnMessage23},
        {0x24, K::OneByte, 1, &Parser::OnMessage24},
        {0x25, K::OneByte, 1, &Parser::OnMessage25},
        {0x26, K::ValueLowFirst, 2, &Parser::OnPositionPair},
        {0x27, K::OneByte, 1, &Parser::OnMessage27},
        {0x28, K::OneByte, 1, &Parser::OnMessage28},
        {0x29, K::OneByte, 1, &Parser::OnMessage29},
        {0x2B, K::OneByte, 1, &Parser::OnMessage2B},
        {0x2C, K::ValueHighFirst, 2, &Parser::OnMessage2C},
        {0x2D, K::ValueHighFirst, 2, &Parser::OnMessage2D},
        {0x33, K::ValueHighFirst, 2, &Parser::OnMessage33},
        {0x34, K::OneByte, 1, &Parser::OnMessage34},
        {0x40, K::Raw, 1, &Parser::OnMessage40},
        {0x42, K::Buffer, 16, &Parser::OnMessage42, true},
        {0x7F, K::Discard, 1},
        {0x84, K::Buffer, 16, &Parser::OnMessage84, true},
        {0x8A, K::Buffer, 8, &Parser::OnMessage8A, true},
        {0x8C, K::Buffer, 16, &Parser::OnMessage8C, true},
    };
    static constexpr int kFrameCount = sizeof(kFrames) / sizeof(kFrames[0]);
    // Maps each possible identifier to its row, or to -1, and is built at compile time. Identifier
    // 05 is in the second row, so its entry is 1. A signed char is enough up to row 127, and if an
    // identifier were listed twice the later row would win.
    static constexpr std::array<signed char, 256> kRowOf = [] {
        std::array<signed char, 256> rowOf{};
        for (signed char& r : rowOf) r = -1;
        for (int i = 0; i < kFrameCount; ++i) rowOf[kFrames[i].identifier] = static_cast<signed char>(i);
        return rowOf;
    }();

    const int row = kRowOf[identifier];
    return row < 0 ? nullptr : &kFrames[row];
}

struct C_SornProtInputParser::BitFieldRow {
    int width;
    bool flagWhenSet;  // the per-key flag is 1 when the bit is set (else when it is clear)
    // What the memory holds before the first message, and so what that message is compared with.
    // For 0x34 it is FF: a first value of FE reports only key 1, while a first FF reports nothing.
    uint16_t resetValue;
    void (Parser::*onKey)(int16_t, uint16_t);
};

// The rows must stay in the order of BitField. The array has a fixed size, so a row too many does
// not compile, but a missing one would be filled with zeros and a null handler. The 16-bit rows
// share key handlers with 8-bit ones, yet each has its own memory, and 0x28 and 0x2C set the flag
// the opposite way round.
const Parser::BitFieldRow& Parser::FindBitField(BitField field)
{
    // Indexed by BitField.
    static constexpr BitFieldRow kBitFields[kBitFieldCount] = {
        /* 0x34 */ {8, false, 0xFF, &Parser::OnKey34},
        /* 0x23 */ {8, true, 0x00, &Parser::OnKey23},
        /* 0x24 */ {8, false, 0x00, &Parser::OnKey24},
        /* 0x28 */ {8, true, 0x00, &Parser::OnKey28},
        /* 0x29 */ {8, true, 0x00, &Parser::OnKey29},
        /* 0x2B */ {8, false, 0x00, &Parser::OnKey2B},
        /* 0x2C */ {16, false, 0x0000, &Parser::OnKey28},
        /* 0x2D */ {16, true, 0x0000, &Parser::OnKey29},
        /* 0x33 */ {16, false, 0x0000, &Parser::OnKey2B},
    };
    return kBitFields[field];
}

C_SornProtInputParser::C_SornProtInputParser() { ResetKeyMemory(); }

// Only the frame under way is forgotten. The key memory stays, since the next key message is
// compared with it.
void C_SornProtInputParser::ResetFrame()
{
    frameState = kIdle;
    payloadCount = 0;
    frame = nullptr;
    frameDropped = false;
}

// Calls no key handler, so a key held at this moment gets no release event; whoever resets must
// let go of the keys itself. If the key is still down, the next message reports it as a new
// change.
void C_SornProtInputParser::ResetKeyMemory()
{
    for (int f = 0; f < kBitFieldCount; ++f) keyMemory[f] = FindBitField(static_cast<BitField>(f)).resetValue;
    for (unsigned char& b : routing20Bytes) b = 0;
    for (unsigned char& b : routing22Bytes) b = 0;
}

// Bytes outside a frame are skipped until a 1B. Example: in 1B 34 FE the first byte starts a
// frame, the second selects its row and the third is the payload that completes it. From then on
// frameState holds the identifier, so no listed identifier may equal kIdle or kAwaitingIdentifier.
void C_SornProtInputParser::ParseByte(unsigned char byte)
{
    if (frameState == kIdle) {
        if (byte == kEscape) {
            frameState = kAwaitingIdentifier;
            payloadCount = 0;
        }
        return;
    }
    if (frameState == kAwaitingIdentifier) {
        SelectFrame(byte);
        return;
    }
    // Refers to the static table, so it stays valid when ResetFrame sets frame to null.
    const FrameRow& row = *frame;
    switch (row.kind) {
    // Goes around the escape handling: here a single 1B is the payload, and AcceptPayloadByte
    // would wait for a second one.
    case FrameKind::Raw:
        (this->*row.onByte)(byte);
        ResetFrame();
        return;
    case FrameKind::Bitmap:
        BitmapByte(row, byte);
        return;
    default:
        PayloadByte(row, byte);
        return;
    }
}

void C_SornProtInputParser::SelectFrame(unsigned char identifier)
{
    const FrameRow* row = FindFrame(identifier);
    // The payload of an unknown identifier is not collected but skipped in the idle state, where a
    // 1B in it would count as the start of a frame.
    if (row == nullptr || row->kind == FrameKind::EndOfFrame) {
        ResetFrame();
        return;
    }
    frameState = identifier;
    payloadCount = 0;
    frame = row;
}

// Returns a data byte, or -1 when there is none to store yet or the frame was lost. The result is
// an int so that a data byte FF differs from -1. A data byte 1B arrives doubled and is returned
// once.
int C_SornProtInputParser::AcceptPayloadByte(unsigned char byte)
{
    if (PayloadEscapePending) {
        PayloadEscapePending = false;
        if (byte == kEscape) return kEscape;
        // 1B followed by anything else: the frame is lost, and so is this byte.
        ResetFrame();
        return -1;
    }
    if (byte == kEscape) {
        PayloadEscapePending = true;
        return -1;
    }
    return byte;
}

// Differs from AcceptPayloadByte in what follows a single 1B: here that byte is already the next
// identifier. In 1B 22 01 1B 34 FE the bitmap is the one byte 01, 34 ends it and selects the next
// frame, and FE is that frame's payload.
int C_SornProtInputParser::AcceptBitmapByte(unsigned char byte)
{
    if (BitmapEscapePending) {
        BitmapEscapePending = false;
        if (byte == kEscape) return kEscape;
        // A bitmap has no end of its own: the next frame's identifier ends it.
        ResetFrame();
        frameState = kAwaitingIdentifier;
        SelectFrame(byte);
        return -1;
    }
    if (byte == kEscape) {
        BitmapEscapePending = true;
        return -1;
    }
    return byte;
}

void C_SornProtInputParser::PayloadByte(const FrameRow& row, unsigned char byte)
{
    const int data = AcceptPayloadByte(byte);
    if (data < 0) return;
    // A long frame that holds a data byte 1B is dropped, but only at its end: the bytes after
    // the pair are still its own. Dropped at the pair, they were taken for new frames, and the
    // escape left pending took the next frame's payload (a key released, say).
    if (row.droppedAtEscape && data == kEscape) frameDropped = true;
    switch (row.kind) {
    case FrameKind::OneByte:
        (this->*row.onByte)(static_cast<unsigned char>(data));
        ResetFrame();
        return;
    case FrameKind::Discard:
        ResetFrame();
        return;
    case FrameKind::Text:
        // A text that fills the buffer without a 0D is given up, and its handler is not called.
        if (payloadCount >= kFrameBufferSize) {
            ResetFrame();
            return;
        }
        FrameBuffer[payloadCount++] = static_cast<unsigned char>(data);
        if (data == 0x0D) {
            (this->*row.onBuffer)(FrameBuffer, payloadCount);
            ResetFrame();
        }
        return;
    default:
        // Nothing checks the bounds here, so the length of a fixed-size row must not exceed
        // kFrameBufferSize.
        FrameBuffer[payloadCount++] = static_cast<unsigned char>(data);
        // The length counts bytes after the escapes are undone: a frame of 8 bytes, two of them
        // 1B, takes 10 on the line.
        if (payloadCount == row.length) {
            if (!frameDropped) DeliverFrame(row);
            ResetFrame();
        }
        return;
    }
}

// With the payload 01 02, high byte first gives 0102 (258) and low byte first gives 0201 (513).
// Payload 05 01 02 of a ByteAndValue row calls the handler with 5 and 258. Buffer handlers get the
// shared frame buffer itself, so they must copy what they want to keep past the call.
void C_SornProtInputParser::DeliverFrame(const FrameRow& row)
{
    const unsigned char* p = FrameBuffer;
    switch (row.kind) {
    case FrameKind::Buffer:
        (this->*row.onBuffer)(p, row.length);
        break;
    case FrameKind::ValueHighFirst:
        (this->*row.onValue)(static_cast<uint16_t>(p[0] << 8 | p[1]));
        break;
    case FrameKind::ValueLowFirst:
        (this->*row.onValue)(static_cast<uint16_t>(p[0] | p[1] << 8));
        break;
    case FrameKind::ByteAndValue:
        (this->*row.onByteAndValue)(p[0], static_cast<uint16_t>(p[1] << 8 | p[2]));
        break;
    default:
        break;
    }
}

// Evaluates each bitmap byte as it comes, since the end is only known when the next frame starts.
// Key indexes count from 0. Example: the third byte (position 2) changing from 00 to 05 reports
// keys 16 and 18 pressed; a later 04 reports only key 16 released. Positions that a shorter bitmap
// does not reach keep their remembered state.
void C_SornProtInputParser::BitmapByte(const FrameRow& row, unsigned char byte)
{
    const int data = AcceptBitmapByte(byte);
    if (data < 0) return;
    const bool second = row.identifier == 0x22;
    const int limit = second ? routing22Limit : routing20Limit;
    unsigned char* remembered = second ? routing22Bytes : routing20Bytes;
    const int position = payloadCount;
    // The second test protects the memory arrays whatever the limit is set to. Bytes beyond the
    // end are skipped in the idle state.
    if (position >= limit || position >= kRoutingBytes) {
        ResetFrame();
        return;
    }
    const unsigned changed = remembered[position] ^ static_cast<unsigned>(data);
    for (int bit = 0; bit < 8; ++bit) {
        if (changed & (1u << bit)) {
            const unsigned char pressed = (data >> bit) & 1;
            (this->*row.onKey)(static_cast<int16_t>(8 * position + bit), pressed);
        }
    }
    remembered[position] = static_cast<unsigned char>(data);
    payloadCount = position + 1;
}

// Reports each bit that changed, numbered from 1, unlike the bitmaps. Example for 0x34: going from
// FF to FD changes bit 1, so key 2 is reported, with flag 1 because this row flags clear bits;
// going back to FF reports key 2 with flag 0. Bits at or above the row's width are not reported.
void C_SornProtInputParser::DecodeBitField(BitField field, uint16_t value)
{
    const BitFieldRow& row = FindBitField(field);
    const unsigned changed = keyMemory[field] ^ value;
    // Remembered before any key handler runs, so a handler sees the new state.
    keyMemory[field] = value;
    for (int bit = 0; bit < row.width; ++bit) {
        if (changed & (1u << bit)) {
            const bool set = (value >> bit) & 1;
            (this->*row.onKey)(static_cast<int16_t>(bit + 1), set == row.flagWhenSet ? 1 : 0);
        }
    }
}

// Reduces two groups of 32 bits to one number each, the lowest set bit counted from 1, or 0 if
// none is set. Example: bytes 00 01 00 00 give 9 and 04 00 00 00 give 3, so the pair is 9 + 3 *
// 256 = 777. Message 26 delivers such a pair ready-made: its bytes 09 03 also give 777.
void C_SornProtInputParser::OnMessage21(const unsigned char* buffer, int length)
{
    // A shorter buffer than a full frame only counts with the bytes it has.
    const int n = buffer == nullptr || length < 0 ? 0 : (length < kPositionFrameSize ? length : kPositionFrameSize);
    // Starts as zeros, so bytes missing from a short buffer count as no bit set. In
    // lastPositionFrame the bytes beyond a short buffer keep their earlier values.
    unsigned char bytes[kPositionFrameSize] = {};
    for (int i = 0; i < n; ++i) bytes[i] = buffer[i];
    for (int i = 0; i < n; ++i) lastPositionFrame[i] = bytes[i];

    auto lowestBit = [&bytes](int from) -> unsigned {
        for (int i = 0; i < 4; ++i)
            for (int bit = 0; bit < 8; ++bit)
                if (bytes[from + i] & (1u << bit)) return static_cast<unsigned>(8 * i + bit + 1);
        return 0;
    };
    // Each half is at most 32, so the two cannot run into each other.
    positionPair = static_cast<uint16_t>(lowestBit(0) + lowestBit(4) * 256);
    OnPositionPair(positionPair);
}

// The value is widened to 16 bits with an empty upper byte, so the 8-bit and 16-bit messages share
// one decoder.
void C_SornProtInputParser::OnMessage34(unsigned char value) { DecodeBitField(Bits34, value); }
void C_SornProtInputParser::OnMessage23(unsigned char value) { DecodeBitField(Bits23, value); }
void C_SornProtInputParser::OnMessage24(unsigned char value) { DecodeBitField(Bits24, value); }
void C_SornProtInputParser::OnMessage28(unsigned char value) { DecodeBitField(Bits28, value); }
void C_SornProtInputParser::OnMessage29(unsigned char value) { DecodeBitField(Bits29, value); }
void C_SornProtInputParser::OnMessage2B(unsigned char value) { DecodeBitField(Bits2B, value); }
void C_SornProtInputParser::OnMessage2C(uint16_t value) { DecodeBitField(Bits2C, value); }
void C_SornProtInputParser::OnMessage2D(uint16_t value) { DecodeBitField(Bits2D, value); }
void C_SornProtInputParser::OnMessage33(uint16_t value) { DecodeBitField(Bits33, value); }

// Messages the driver does not act on, and per-key events the device overrides.
void C_SornProtInputParser::OnMessage8C(const unsigned char*, int) {}
// Frames with an empty handler still need their table row: it makes the parser consume exactly
// their payload and stay in step with the stream.
void C_SornProtInputParser::OnMessage8A(const unsigned char*, int) {}
void C_SornProtInputParser::OnMessage17(unsigned char) {}
void C_SornProtInputParser::OnMessage16(unsigned char) {}
void C_SornProtInputParser::OnMessage42(const unsigned char*, int) {}
void C_SornProtInputParser::OnMessage84(const unsigned char*, int) {}
void C_SornProtInputParser::OnMessage01(unsigned char) {}
void C_SornProtInputParser::OnMessage05(unsigned char) {}
void C_SornProtInputParser::OnMessage06(unsigned char, uint16_t) {}
void C_SornProtInputParser::OnMessage09(unsigned char) {}
void C_SornProtInputParser::OnMessage0A(unsigned char) {}
void C_SornProtInputParser::OnMessage0B(const unsigned char*, int) {}
void C_SornProtInputParser::OnMessage14(unsigned char) {}
// Bitmap keys: the index counts from 0, and the second argument is 1 for a set bit and 0 for a
// clear one.
void C_SornProtInputParser::OnKey22(int16_t, unsigned char) {}
void C_SornProtInputParser::OnKey20(int16_t, unsigned char) {}
// Bit-field keys: the index counts from 1, and the table row decides whether a set or a clear bit
// gives flag 1.
void C_SornProtInputParser::OnKey34(int16_t, uint16_t) {}
void C_SornProtInputParser::OnKey23(int16_t, uint16_t) {}
void C_SornProtInputParser::OnKey24(int16_t, uint16_t) {}
void C_SornProtInputParser::OnKey28(int16_t, uint16_t) {}
void C_SornProtInputParser::OnKey29(int16_t, uint16_t) {}
void C_SornProtInputParser::OnKey2B(int16_t, uint16_t) {}
void C_SornProtInputParser::OnMessage25(unsigned char) {}
// Reached from two messages: 26 carries the pair itself, 21 has it worked out from its bits.
void C_SornProtInputParser::OnPositionPair(uint16_t) {}
void C_SornProtInputParser::OnMessage27(unsigned char) {}
void C_SornProtInputParser::OnMessage40(unsigned char) {}
