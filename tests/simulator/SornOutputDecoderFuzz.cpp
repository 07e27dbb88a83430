// Whatever a driver sends, the decoder accounts for every byte exactly once and shows only
// whole cell frames.

#include "SornOutputDecoder.h"

#include <cstdlib>

using namespace displaysim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    // Maps the first input byte to 1 to 84 cells: 83 gives 84, and 84 wraps to 1.
    const int cells = 1 + data[0] % 84;
    SornOutputDecoder decoder(cells);
    std::vector<DecodedFrame> frames;
    // The index serves as the timestamp, so times rise with the bytes and frame order can be
    // checked below.
    for (size_t i = 1; i < size; ++i) decoder.Feed(data[i], static_cast<int64_t>(i), frames);
    const std::vector<uint8_t> pending = decoder.PendingBytes();
    decoder.Flush(frames);

    std::vector<uint8_t> wire;
    int64_t previous = 0;
    for (const DecodedFrame& f : frames) {
        wire.insert(wire.end(), f.wire.begin(), f.wire.end());
        if (f.kind == FrameKind::Cells && f.payload.size() != static_cast<size_t>(cells)) std::abort();
        if (f.firstByteNs > f.lastByteNs || f.firstByteNs < previous) std::abort();
        previous = f.firstByteNs;
    }
    if (wire != std::vector<uint8_t>(data + 1, data + size)) std::abort();
    // Bytes pending before the flush must come out whole as the last frame, neither split nor
    // merged.
    if (!pending.empty() && (frames.empty() || frames.back().wire != pending)) std::abort();
    return 0;
}
