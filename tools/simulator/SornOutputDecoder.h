#pragma once
// The display's side of the driver's output: start-up commands 1B 05 and 1B 12 xx yy, and
// cell frames 1B 01 followed by exactly text + status cells with a cell 1B doubled.
//
// Bad input never derails it: a byte outside a frame or an unknown identifier becomes an
// Unknown frame, and 1B followed by anything but 1B inside a frame cuts that frame short
// (Incomplete) and starts the next one, so the decoder is back in step at the next frame.

#include "OutputDecoder.h"

namespace displaysim {

class SornOutputDecoder : public OutputDecoder {
public:
    explicit SornOutputDecoder(int totalCells);

    void Feed(uint8_t byte, int64_t arrivalNs, std::vector<DecodedFrame>& out) override;
    void Flush(std::vector<DecodedFrame>& out) override;
    std::vector<uint8_t> PendingBytes() const override;

private:
    enum class State { Idle, Identifier, Payload };

    void BeginFrame(int64_t escapeNs);
    void TakeIdentifier(uint8_t id, int64_t arrivalNs, std::vector<DecodedFrame>& out);
    void TakePayloadByte(uint8_t byte, int64_t arrivalNs, std::vector<DecodedFrame>& out);
    void Emit(FrameKind kind, int64_t lastNs, std::vector<DecodedFrame>& out);

    const int totalCells;
    State state = State::Idle;
    bool escapePending = false;  // a 1B inside a payload, waiting for its partner
    int64_t escapeNs = 0;
    std::size_t payloadLength = 0;
    DecodedFrame frame;
};

} // namespace displaysim
