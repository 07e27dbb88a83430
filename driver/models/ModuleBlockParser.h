#pragma once
// Assembles the blocks of the module protocol from the bytes a modular display sends, one
// byte at a time: 1B, identifier, (length,) payload, with a data byte 1B sent twice.

#include <cstdint>

class ModuleBlockSink {
public:
    virtual ~ModuleBlockSink() = default;
    // Every byte after unescaping, before the parser acts on it.
    virtual void OnProtocolByte(unsigned char byte) = 0;
    // A complete block; length is the length byte of the block (1 for a device error).
    virtual void OnBlock(unsigned char identifier, const unsigned char* payload, int length) = 0;
    virtual void OnUnknownBlock(unsigned char identifier) = 0;
};

class ModuleBlockParser {
public:
    static constexpr unsigned char kEscape = 0x1B;
    static constexpr unsigned char kDeviceError = 0x40;
    static constexpr unsigned char kModuleInfo = 0x50;
    static constexpr unsigned char kModuleData = 0x51;
    static constexpr int kPayloadSize = 256;

    explicit ModuleBlockParser(ModuleBlockSink& sink);

    void Feed(unsigned char byte);
    // Idle, no escape pending: the next block starts afresh.
    void Reset();
    bool IsIdle() const { return state == kIdle; }

private:
    enum State { kIdle, kAwaitingIdentifier, kAwaitingLength, kCollectingPayload };

    void Step(unsigned char byte);

    ModuleBlockSink& sink;
    int state = kIdle;
    int escapePending = 0;

    // One display per process: the block in progress is kept process-wide.
    static unsigned char blockIdentifier;
    static unsigned char expectedLength;
    static unsigned char receivedCount;
    static unsigned char payload[kPayloadSize];
};
