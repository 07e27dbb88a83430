#include "SornOutputDecoder.h"

namespace displaysim {

namespace {
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kCellFrame = 0x01;
constexpr uint8_t kStartup05 = 0x05;
constexpr uint8_t kStartup12 = 0x12;
constexpr std::size_t kStartup12Length = 2;
}

SornOutputDecoder::SornOutputDecoder(int totalCells) : totalCells(totalCells) {}

void SornOutputDecoder::Feed(uint8_t byte, int64_t arrivalNs, std::vector<DecodedFrame>& out)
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
        break;
    case State::Identifier:
        TakeIdentifier(byte, arrivalNs, out);
        break;
    case State::Payload:
        TakePayloadByte(byte, arrivalNs, out);
        break;
    }
}

void SornOutputDecoder::Flush(std::vector<DecodedFrame>& out)
{
    if (state == State::Idle) return;
    if (escapePending) frame.wire.push_back(kEscape);
    const int64_t lastNs = escapePending ? escapeNs : frame.lastByteNs;
    if (state == State::Identifier) {
        frame.identifier = 0;
        Emit(FrameKind::Unknown, lastNs, out);
    } else {
        Emit(FrameKind::Incomplete, lastNs, out);
    }
}

std::vector<uint8_t> SornOutputDecoder::PendingBytes() const
{
    if (state == State::Idle) return {};
    std::vector<uint8_t> bytes = frame.wire;
    if (escapePending) bytes.push_back(kEscape);
    return bytes;
}

void SornOutputDecoder::BeginFrame(int64_t escapeArrivalNs)
{
    frame = DecodedFrame{};
    frame.wire.push_back(kEscape);
    frame.firstByteNs = frame.lastByteNs = escapeArrivalNs;
    escapePending = false;
    state = State::Identifier;
}

void SornOutputDecoder::TakeIdentifier(uint8_t id, int64_t arrivalNs, std::vector<DecodedFrame>& out)
{
    if (id == kEscape) {
        // A lone escape: report it and let this 1B start the frame, so that no frame is lost.
        Emit(FrameKind::Unknown, frame.lastByteNs, out);
        BeginFrame(arrivalNs);
        return;
    }
    frame.identifier = id;
    frame.wire.push_back(id);
    frame.lastByteNs = arrivalNs;
    switch (id) {
    case kCellFrame:
        payloadLength = static_cast<std::size_t>(totalCells);
        state = State::Payload;
        break;
    case kStartup12:
        payloadLength = kStartup12Length;
        state = State::Payload;
        break;
    case kStartup05:
        Emit(FrameKind::Startup05, arrivalNs, out);
        break;
    default:
        Emit(FrameKind::Unknown, arrivalNs, out);
        break;
    }
}

void SornOutputDecoder::TakePayloadByte(uint8_t byte, int64_t arrivalNs, std::vector<DecodedFrame>& out)
{
    if (escapePending) {
        escapePending = false;
        if (byte != kEscape) {
            // 1B and another byte: a new frame begins and the current one ends here.
            Emit(FrameKind::Incomplete, frame.lastByteNs, out);
            BeginFrame(escapeNs);
            TakeIdentifier(byte, arrivalNs, out);
            return;
        }
        frame.wire.push_back(kEscape);
        frame.wire.push_back(kEscape);
    } else if (byte == kEscape) {
        escapePending = true;
        escapeNs = arrivalNs;
        return;
    } else {
        frame.wire.push_back(byte);
    }
    frame.payload.push_back(byte);
    frame.lastByteNs = arrivalNs;
    if (frame.payload.size() == payloadLength)
        Emit(frame.identifier == kCellFrame ? FrameKind::Cells : FrameKind::Startup12, arrivalNs, out);
}

void SornOutputDecoder::Emit(FrameKind kind, int64_t lastNs, std::vector<DecodedFrame>& out)
{
    frame.kind = kind;
    frame.lastByteNs = lastNs;
    out.push_back(std::move(frame));
    frame = DecodedFrame{};
    escapePending = false;
    state = State::Idle;
}

} // namespace displaysim
