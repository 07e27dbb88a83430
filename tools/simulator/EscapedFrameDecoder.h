#pragma once
// The framing both display protocols share: a frame starts with 1B and an identifier, and a
// 1B inside its body is doubled. The protocols say which identifiers have a body and when
// the body is complete.
//
// Bad input never derails it: a byte outside a frame becomes an Unknown frame, 1B 1B where an
// identifier belongs is an Unknown frame followed by a new one, and 1B followed by anything
// but 1B inside a body cuts that frame short (Incomplete) and starts the next one.

#include "OutputDecoder.h"

namespace displaysim {

class EscapedFrameDecoder : public OutputDecoder {
public:
    void Feed(uint8_t byte, int64_t arrivalNs, std::vector<DecodedFrame>& out) final;
    void Flush(std::vector<DecodedFrame>& out) final;
    std::vector<uint8_t> PendingBytes() const final;

protected:
    static constexpr uint8_t kEscape = 0x1B;

    // The identifier is in `frame`: true when a body follows, otherwise the frame has been
    // emitted.
    virtual bool BeginBody(uint8_t id, int64_t arrivalNs, std::vector<DecodedFrame>& out) = 0;
    // One body byte, its escape undone (`frame.wire` already holds it as sent); may emit.
    virtual void TakeBodyByte(uint8_t byte, int64_t arrivalNs, std::vector<DecodedFrame>& out) = 0;
    // Hands the frame over as `kind` and waits for the next one.
    void Emit(FrameKind kind, int64_t lastNs, std::vector<DecodedFrame>& out);

    DecodedFrame frame;

private:
    enum class State { Idle, Identifier, Body };

    void BeginFrame(int64_t escapeArrivalNs);
    void TakeIdentifier(uint8_t id, int64_t arrivalNs, std::vector<DecodedFrame>& out);

    State state = State::Idle;
    bool escapePending = false;  // a 1B inside a body, waiting for its partner
    int64_t escapeNs = 0;
};

} // namespace displaysim
