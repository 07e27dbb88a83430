#pragma once
// Decodes the bytes a driver sends to the display, one protocol per implementation.

#include "DecodedFrame.h"

#include <cstdint>
#include <vector>

namespace displaysim {

class OutputDecoder {
public:
    virtual ~OutputDecoder() = default;

    // One byte from the driver; frames it completes are appended to `out`.
    virtual void Feed(uint8_t byte, int64_t arrivalNs, std::vector<DecodedFrame>& out) = 0;
    // Ends a frame in progress (the line went away): appended to `out` as Incomplete.
    virtual void Flush(std::vector<DecodedFrame>& out) = 0;
    // Bytes of a frame begun but not yet complete.
    virtual std::vector<uint8_t> PendingBytes() const = 0;
};

} // namespace displaysim
