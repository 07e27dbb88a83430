/*
 * Splits a byte stream into frames that begin with 1B, one byte at a time. Feed moves from Idle
 * through Identifier to Body, keeping the raw bytes and arrival times in one frame under
 * construction. Emit appends that frame to the caller's list and returns to Idle, while Flush ends
 * a frame cut short.
 */
#include "EscapedFrameDecoder.h"

namespace displaysim {

void EscapedFrameDecoder::Feed(uint8_t byte, int64_t arrivalNs, std::vector<DecodedFrame>& out)
{
    switch (state) {
    case State::Idle:
        if (byte == kEscape) {
            BeginFrame(arrivalNs);
        } else {
            DecodedFrame stray;
            stray.kind = FrameKind::Unknown;
            stray.wire = {byte};
            stray.firstByteNs = stray.lastByteNs = arrivalNs;
            out.push_back(std::move(stray));
        }
        return;
    case State::Identifier:
        TakeIdentifier(byte, arrivalNs, out);
        return;
    case State::Body:
        break;
    }
    if (escapePending) {
        escapePending = false;
        if (byte != kEscape) {
            // 1B and another byte: a new frame begins and the current one ends here.
            Emit(FrameKind::Incomplete, frame.lastByteNs, out);
            // The held 1B belongs to the new frame, so that frame starts at the escape's own
            // arrival time, not at this byte's.
            BeginFrame(escapeNs);
            TakeIdentifier(byte, arrivalNs, out);
            return;
        }
        // Within a body 1B 1B stands for one data byte 1B: the wire copy gains both, TakeBodyByte
        // gets one.
        frame.wire.push_back(kEscape);
        frame.wire.push_back(kEscape);
    } else if (byte == kEscape) {
        escapePending = true;
        escapeNs = arrivalNs;
        return;
    } else {
        frame.wire.push_back(byte);
    }
    frame.lastByteNs = arrivalNs;
    // Comes last, so that a frame ended here already holds this byte and its time.
    TakeBodyByte(byte, arrivalNs, out);
}

void EscapedFrameDecoder::Flush(std::vector<DecodedFrame>& out)
{
    if (state == State::Idle) return;
    if (escapePending) frame.wire.push_back(kEscape);
    // Read before Emit, which clears escapePending.
    const int64_t lastNs = escapePending ? escapeNs : frame.lastByteNs;
    if (state == State::Identifier) {
        frame.identifier = 0;
        Emit(FrameKind::Unknown, lastNs, out);
    } else {
        Emit(FrameKind::Incomplete, lastNs, out);
    }
}

std::vector<uint8_t> EscapedFrameDecoder::PendingBytes() const
{
    if (state == State::Idle) return {};
    std::vector<uint8_t> bytes = frame.wire;
    if (escapePending) bytes.push_back(kEscape);
    return bytes;
}

void EscapedFrameDecoder::Emit(FrameKind kind, int64_t lastNs, std::vector<DecodedFrame>& out)
{
    frame.kind = kind;
    frame.lastByteNs = lastNs;
    out.push_back(std::move(frame));
    frame = DecodedFrame{};
    escapePending = false;
    state = State::Idle;
}

void EscapedFrameDecoder::BeginFrame(int64_t escapeArrivalNs)
{
    frame = DecodedFrame{};
    frame.wire.push_back(kEscape);
    frame.firstByteNs = frame.lastByteNs = escapeArrivalNs;
    escapePending = false;
    state = State::Identifier;
}

void EscapedFrameDecoder::TakeIdentifier(uint8_t id, int64_t arrivalNs, std::vector<DecodedFrame>& out)
{
    if (id == kEscape) {
        // A lone escape: report it and let this 1B start the frame, so that no frame is lost.
        Emit(FrameKind::Unknown, frame.lastByteNs, out);
        // For example, 1B 1B 34 gives an Unknown frame of one 1B, then a frame with identifier 34.
        BeginFrame(arrivalNs);
        return;
    }
    frame.identifier = id;
    frame.wire.push_back(id);
    frame.lastByteNs = arrivalNs;
    // On false the state is left alone, so BeginBody must have ended the frame itself, or the next
    // byte would be taken as another identifier.
    if (BeginBody(id, arrivalNs, out)) state = State::Body;
}

} // namespace displaysim
