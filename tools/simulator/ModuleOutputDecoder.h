#pragma once
// The modular display's side of the driver's output: module blocks 1B 50 n … (the query and
// acknowledgements) and 1B 51 n … (cells for one module), with a data byte 1B doubled.
//
// Bad input never derails it: a byte outside a block or an unknown identifier becomes an
// Unknown frame, a block with a command or header it does not know is Unknown too, and 1B
// followed by anything but 1B inside a block cuts that block short (Incomplete) and starts
// the next one.

#include "OutputDecoder.h"

namespace displaysim {

class ModuleOutputDecoder : public OutputDecoder {
public:
    void Feed(uint8_t byte, int64_t arrivalNs, std::vector<DecodedFrame>& out) override;
    void Flush(std::vector<DecodedFrame>& out) override;
    std::vector<uint8_t> PendingBytes() const override;

private:
    enum class State { Idle, Identifier, Length, Payload };

    void BeginFrame(int64_t escapeNs);
    void TakeIdentifier(uint8_t id, int64_t arrivalNs, std::vector<DecodedFrame>& out);
    void TakeByte(uint8_t byte, int64_t arrivalNs, std::vector<DecodedFrame>& out);
    void Complete(int64_t arrivalNs, std::vector<DecodedFrame>& out);
    void Emit(FrameKind kind, int64_t lastNs, std::vector<DecodedFrame>& out);

    State state = State::Idle;
    bool escapePending = false;
    int64_t escapeNs = 0;
    std::size_t payloadLength = 0;
    DecodedFrame frame;
};

} // namespace displaysim
