#include "ModuleOutputDecoder.h"

namespace displaysim {

namespace {
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kModuleInfo = 0x50;
constexpr uint8_t kModuleCells = 0x51;
constexpr uint8_t kQueryCommand = 0x04;
constexpr uint8_t kAckCommand = 0x01;
constexpr std::size_t kInfoLength = 5;
constexpr std::size_t kCellHeader = 7;  // type, serial, 00, 00, count
}

void ModuleOutputDecoder::Feed(uint8_t byte, int64_t arrivalNs, std::vector<DecodedFrame>& out)
{
    if (state == State::Idle) {
        if (byte == kEscape) {
            BeginFrame(arrivalNs);
            return;
        }
        DecodedFrame stray;
        stray.kind = FrameKind::Unknown;
        stray.wire = {byte};
        stray.firstByteNs = stray.lastByteNs = arrivalNs;
        out.push_back(std::move(stray));
        return;
    }
    if (state == State::Identifier) {
        TakeIdentifier(byte, arrivalNs, out);
        return;
    }
    if (escapePending) {
        escapePending = false;
        if (byte != kEscape) {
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
    frame.lastByteNs = arrivalNs;
    TakeByte(byte, arrivalNs, out);
}

void ModuleOutputDecoder::TakeByte(uint8_t byte, int64_t arrivalNs, std::vector<DecodedFrame>& out)
{
    if (state == State::Length) {
        payloadLength = byte;
        state = State::Payload;
        if (payloadLength == 0) Complete(arrivalNs, out);
        return;
    }
    frame.payload.push_back(byte);
    if (frame.payload.size() == payloadLength) Complete(arrivalNs, out);
}

void ModuleOutputDecoder::Complete(int64_t arrivalNs, std::vector<DecodedFrame>& out)
{
    const std::vector<uint8_t>& p = frame.payload;
    if (p.size() >= 4) {
        frame.moduleType = static_cast<uint16_t>(p[0] | (p[1] << 8));
        frame.moduleSerial = static_cast<uint16_t>(p[2] | (p[3] << 8));
    }
    if (frame.identifier == kModuleInfo && p.size() == kInfoLength) {
        if (p[4] == kQueryCommand && frame.moduleType == 0 && frame.moduleSerial == 0) {
            Emit(FrameKind::ModuleQuery, arrivalNs, out);
            return;
        }
        if (p[4] == kAckCommand) {
            Emit(FrameKind::ModuleAck, arrivalNs, out);
            return;
        }
    }
    if (frame.identifier == kModuleCells && p.size() >= kCellHeader && p[4] == 0 && p[5] == 0
        && p[6] == p.size() - kCellHeader) {
        frame.payload.erase(frame.payload.begin(), frame.payload.begin() + kCellHeader);
        Emit(FrameKind::ModuleCells, arrivalNs, out);
        return;
    }
    Emit(FrameKind::Unknown, arrivalNs, out);
}

void ModuleOutputDecoder::Flush(std::vector<DecodedFrame>& out)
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

std::vector<uint8_t> ModuleOutputDecoder::PendingBytes() const
{
    if (state == State::Idle) return {};
    std::vector<uint8_t> bytes = frame.wire;
    if (escapePending) bytes.push_back(kEscape);
    return bytes;
}

void ModuleOutputDecoder::BeginFrame(int64_t escapeArrivalNs)
{
    frame = DecodedFrame{};
    frame.wire.push_back(kEscape);
    frame.firstByteNs = frame.lastByteNs = escapeArrivalNs;
    escapePending = false;
    state = State::Identifier;
}

void ModuleOutputDecoder::TakeIdentifier(uint8_t id, int64_t arrivalNs, std::vector<DecodedFrame>& out)
{
    if (id == kEscape) {
        Emit(FrameKind::Unknown, frame.lastByteNs, out);
        BeginFrame(arrivalNs);
        return;
    }
    frame.identifier = id;
    frame.wire.push_back(id);
    frame.lastByteNs = arrivalNs;
    if (id == kModuleInfo || id == kModuleCells) {
        state = State::Length;
        return;
    }
    Emit(FrameKind::Unknown, arrivalNs, out);
}

void ModuleOutputDecoder::Emit(FrameKind kind, int64_t lastNs, std::vector<DecodedFrame>& out)
{
    frame.kind = kind;
    frame.lastByteNs = lastNs;
    out.push_back(std::move(frame));
    frame = DecodedFrame{};
    escapePending = false;
    state = State::Idle;
}

} // namespace displaysim
