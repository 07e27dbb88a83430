#pragma once
// The modular display's side of the driver's output: module blocks 1B 50 n … (the query and
// acknowledgements) and 1B 51 n … (cells for one module), with a data byte 1B doubled. An
// unknown identifier, or a block with a command or header it does not know, becomes an
// Unknown frame.

#include "EscapedFrameDecoder.h"

namespace displaysim {

class ModuleOutputDecoder : public EscapedFrameDecoder {
private:
    bool BeginBody(uint8_t id, int64_t arrivalNs, std::vector<DecodedFrame>& out) override;
    void TakeBodyByte(uint8_t byte, int64_t arrivalNs, std::vector<DecodedFrame>& out) override;
    void Complete(int64_t arrivalNs, std::vector<DecodedFrame>& out);

    bool lengthPending = false;  // the byte after the identifier is the block's length
    std::size_t payloadLength = 0;
};

} // namespace displaysim
