/*
 * Tells the base class what follows each identifier and closes a frame when its body is complete.
 * BeginBody sets the expected length, and TakeBodyByte collects bytes until it is reached.
 */
#include "SornOutputDecoder.h"

namespace displaysim {

namespace {
constexpr uint8_t kCellFrame = 0x01;
constexpr uint8_t kStartup05 = 0x05;
constexpr uint8_t kStartup12 = 0x12;
constexpr std::size_t kStartup12Length = 2;
}

SornOutputDecoder::SornOutputDecoder(int totalCells) : totalCells(totalCells) {}

bool SornOutputDecoder::BeginBody(uint8_t id, int64_t arrivalNs, std::vector<DecodedFrame>& out)
{
    // True means body bytes follow; false means the frame was already emitted here.
    switch (id) {
    case kCellFrame:
        payloadLength = static_cast<std::size_t>(totalCells);
        return true;
    case kStartup12:
        payloadLength = kStartup12Length;
        return true;
    case kStartup05:
        Emit(FrameKind::Startup05, arrivalNs, out);
        return false;
    default:
        Emit(FrameKind::Unknown, arrivalNs, out);
        return false;
    }
}

void SornOutputDecoder::TakeBodyByte(uint8_t byte, int64_t arrivalNs, std::vector<DecodedFrame>& out)
{
    frame.payload.push_back(byte);
    // The length decides the end, as cell frames carry no end mark. The count is of payload
    // entries, one per call.
    if (frame.payload.size() == payloadLength)
        Emit(frame.identifier == kCellFrame ? FrameKind::Cells : FrameKind::Startup12, arrivalNs, out);
}

} // namespace displaysim
