/*
 * Collects the driver's module blocks and sorts them into queries, acknowledgements and cell data.
 * The base class finds the frame start and undoes the doubling, BeginBody arms the length byte,
 * TakeBodyByte gathers that many payload bytes and Complete picks the kind.
 */
#include "ModuleOutputDecoder.h"

namespace displaysim {

namespace {
constexpr uint8_t kModuleInfo = 0x50;
constexpr uint8_t kModuleCells = 0x51;
constexpr uint8_t kQueryCommand = 0x04;
constexpr uint8_t kAckCommand = 0x01;
constexpr std::size_t kInfoLength = 5;
constexpr std::size_t kCellHeader = 7;  // type, serial, 00, 00, count
}

bool ModuleOutputDecoder::BeginBody(uint8_t id, int64_t arrivalNs, std::vector<DecodedFrame>& out)
{
    if (id == kModuleInfo || id == kModuleCells) {
        // Armed anew for each block, so one cut short leaves nothing behind that affects the next.
        lengthPending = true;
        return true;
    }
    Emit(FrameKind::Unknown, arrivalNs, out);
    return false;
}

void ModuleOutputDecoder::TakeBodyByte(uint8_t byte, int64_t arrivalNs, std::vector<DecodedFrame>& out)
{
    if (lengthPending) {
        lengthPending = false;
        payloadLength = byte;
        // No payload byte will follow to trigger completion, so an empty block ends here, as
        // Unknown.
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
    // The count must agree with the block length: 11 payload bytes need a count of 11 - 7 = 4.
    if (frame.identifier == kModuleCells && p.size() >= kCellHeader && p[4] == 0 && p[5] == 0
        && p[6] == p.size() - kCellHeader) {
        // Leaves just the cells, which ModularDisplay::Answer copies from the start of the
        // payload.
        frame.payload.erase(frame.payload.begin(), frame.payload.begin() + kCellHeader);
        Emit(FrameKind::ModuleCells, arrivalNs, out);
        return;
    }
    Emit(FrameKind::Unknown, arrivalNs, out);
}

} // namespace displaysim
