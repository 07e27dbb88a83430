// Whatever a modular driver sends, the decoder accounts for every byte exactly once and
// shows only whole module blocks whose cell count matches their cells.

#include "ModuleOutputDecoder.h"

#include <cstdlib>

using namespace displaysim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ModuleOutputDecoder decoder;
    std::vector<DecodedFrame> frames;
    for (size_t i = 0; i < size; ++i) decoder.Feed(data[i], static_cast<int64_t>(i), frames);
    const std::vector<uint8_t> pending = decoder.PendingBytes();
    decoder.Flush(frames);

    std::vector<uint8_t> wire;
    for (const DecodedFrame& f : frames) {
        wire.insert(wire.end(), f.wire.begin(), f.wire.end());
        if (f.kind == FrameKind::ModuleCells && f.wire.size() < 10 + f.payload.size()) std::abort();
        if ((f.kind == FrameKind::ModuleQuery || f.kind == FrameKind::ModuleAck) && f.payload.size() != 5) std::abort();
    }
    if (wire != std::vector<uint8_t>(data, data + size)) std::abort();
    if (!pending.empty() && (frames.empty() || frames.back().wire != pending)) std::abort();
    return 0;
}
