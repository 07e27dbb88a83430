#include "ModuleBlockParser.h"

unsigned char ModuleBlockParser::blockIdentifier = 0;
unsigned char ModuleBlockParser::expectedLength = 0;
unsigned char ModuleBlockParser::receivedCount = 0;
unsigned char ModuleBlockParser::payload[ModuleBlockParser::kPayloadSize] = {};

ModuleBlockParser::ModuleBlockParser(ModuleBlockSink& sink) : sink(sink) {}

void ModuleBlockParser::Reset()
{
    state = kIdle;
    escapePending = 0;
}

void ModuleBlockParser::Feed(unsigned char byte)
{
    if (state != kIdle) {
        if (!escapePending) {
            if (byte == kEscape) {
                escapePending = 1;
                return;
            }
        } else {
            escapePending = 0;
            if (byte != kEscape) {
                // A lone escape inside a block: that block is lost, but the byte after it is
                // the identifier of the next one. Dropping it too would lose the next block,
                // and with it perhaps the release of a key.
                state = kAwaitingIdentifier;
            }
        }
    }
    Step(byte);
}

void ModuleBlockParser::Step(unsigned char byte)
{
    sink.OnProtocolByte(byte);
    switch (state) {
    case kIdle:
        if (byte == kEscape) state = kAwaitingIdentifier;
        return;
    case kAwaitingIdentifier:
        blockIdentifier = byte;
        if (byte == kDeviceError) {
            expectedLength = 1;
            receivedCount = 0;
            state = kCollectingPayload;
        } else if (byte == kModuleInfo || byte == kModuleData) {
            state = kAwaitingLength;
        } else {
            state = kIdle;
            sink.OnUnknownBlock(byte);
        }
        return;
    case kAwaitingLength:
        expectedLength = byte;
        receivedCount = 0;
        state = kCollectingPayload;
        return;
    case kCollectingPayload:
        payload[receivedCount] = byte;
        ++receivedCount;
        if (receivedCount < expectedLength) return;
        state = kIdle;
        sink.OnBlock(blockIdentifier, payload, expectedLength);
        return;
    }
}
