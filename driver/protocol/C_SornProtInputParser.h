#pragma once
// Input side of the Sorn serial protocol: a byte-at-a-time state machine that recognises
// every frame a display sends (1B <identifier> <payload>, a data byte 1B doubled) and hands
// each complete message to one of 35 virtual handlers. The handlers' base versions do
// nothing, except those that decode key bit-fields into per-key events and the 0x21
// position pair. The device class derives from this parser and overrides what it acts on.

#include <cstdint>

class C_SornProtInputParser {
public:
    static constexpr unsigned char kEscape = 0x1B;
    static constexpr int kFrameBufferSize = 256;
    static constexpr int kRoutingBytes = 11;
    static constexpr int kPositionFrameSize = 8;

    C_SornProtInputParser();

    // Feeds one received byte; every handler runs inside this call.
    void ParseByte(unsigned char byte);
    // Back to idle; the escape-pending marks and the remembered key values stay.
    void ResetFrame();
    // Remembered key bit-fields and routing bytes back to their start values.
    void ResetKeyMemory();

    bool IsIdle() const { return frameState == kIdle; }
    uint16_t LastPositionPair() const { return positionPair; }

    // Handlers, in slot order. Buffers point into the process-wide frame buffer, which
    // the next frame overwrites: copy what you keep.
    // Key indexes are 1-based for bit-field keys, 0-based for routing bitmap keys.
    virtual void OnMessage8C(const unsigned char* buffer, int length);
    virtual void OnMessage8A(const unsigned char* buffer, int length);
    virtual void OnMessage17(unsigned char value);
    virtual void OnMessage16(unsigned char value);
    virtual void OnMessage42(const unsigned char* buffer, int length);
    virtual void OnMessage84(const unsigned char* buffer, int length);
    virtual void OnMessage01(unsigned char value);
    virtual void OnMessage05(unsigned char value);
    virtual void OnMessage06(unsigned char value, uint16_t value16);
    virtual void OnMessage09(unsigned char value);
    virtual void OnMessage0A(unsigned char value);
    virtual void OnMessage0B(const unsigned char* text, int length);
    virtual void OnMessage14(unsigned char value);
    virtual void OnKey22(int16_t index, unsigned char pressed);
    virtual void OnKey20(int16_t index, unsigned char pressed);
    virtual void OnMessage21(const unsigned char* buffer, int length);
    virtual void OnMessage34(unsigned char value);
    virtual void OnKey34(int16_t index, uint16_t flag);
    virtual void OnMessage23(unsigned char value);
    virtual void OnKey23(int16_t index, uint16_t flag);
    virtual void OnMessage24(unsigned char value);
    virtual void OnKey24(int16_t index, uint16_t flag);
    virtual void OnMessage28(unsigned char value);
    virtual void OnKey28(int16_t index, uint16_t flag);
    virtual void OnMessage29(unsigned char value);
    virtual void OnKey29(int16_t index, uint16_t flag);
    virtual void OnMessage2B(unsigned char value);
    virtual void OnKey2B(int16_t index, uint16_t flag);
    virtual void OnMessage2C(uint16_t value);
    virtual void OnMessage2D(uint16_t value);
    virtual void OnMessage33(uint16_t value);
    virtual void OnMessage25(unsigned char value);
    virtual void OnPositionPair(uint16_t value);
    virtual void OnMessage27(unsigned char value);
    virtual void OnMessage40(unsigned char value);

protected:
    // The device owns the parser as a base and is destroyed through its own base; the
    // parser has no virtual destructor, so nobody may delete through a parser pointer.
    ~C_SornProtInputParser() = default;

private:
    static constexpr int kIdle = -2;
    static constexpr int kAwaitingIdentifier = -1;

    // Indexes into keyMemory, one per key bit-field message.
    enum BitField { Bits34, Bits23, Bits24, Bits28, Bits29, Bits2B, Bits2C, Bits2D, Bits33, kBitFieldCount };

    // The tables live in the .cpp: the input-frame table and the key bit-field table.
    struct FrameRow;
    struct BitFieldRow;
    static const FrameRow* FindFrame(unsigned char identifier);
    static const BitFieldRow& FindBitField(BitField field);

    void SelectFrame(unsigned char identifier);
    void PayloadByte(const FrameRow& row, unsigned char byte);
    void BitmapByte(const FrameRow& row, unsigned char byte);
    void DeliverFrame(const FrameRow& row);
    // Both return the data byte, or -1 when the byte yields none.
    int AcceptPayloadByte(unsigned char byte);
    int AcceptBitmapByte(unsigned char byte);
    void DecodeBitField(BitField field, uint16_t value);

    int frameState = kIdle;  // kIdle, kAwaitingIdentifier or the identifier being collected
    int payloadCount = 0;
    const FrameRow* frame = nullptr;  // row of the identifier being collected
    bool frameDropped = false;        // collected to its end, then dropped
    unsigned char routing20Limit = kRoutingBytes;
    unsigned char routing20Bytes[kRoutingBytes] = {};
    unsigned char lastPositionFrame[kPositionFrameSize] = {};
    unsigned char routing22Limit = kRoutingBytes;
    unsigned char routing22Bytes[kRoutingBytes] = {};
    uint16_t keyMemory[kBitFieldCount] = {};
    uint16_t positionPair = 0;

    // Process-wide: one parser exists at a time, fed from one thread.
    static unsigned char FrameBuffer[kFrameBufferSize];
    static bool PayloadEscapePending;
    static bool BitmapEscapePending;
};
