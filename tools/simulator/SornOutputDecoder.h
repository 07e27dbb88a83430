#pragma once
// The display's side of the driver's output: start-up commands 1B 05 and 1B 12 xx yy, and
// cell frames 1B 01 followed by exactly text + status cells with a cell 1B doubled. An
// unknown identifier becomes an Unknown frame.

#include "EscapedFrameDecoder.h"

namespace displaysim {

class SornOutputDecoder : public EscapedFrameDecoder {
public:
    explicit SornOutputDecoder(int totalCells);

private:
    bool BeginBody(uint8_t id, int64_t arrivalNs, std::vector<DecodedFrame>& out) override;
    void TakeBodyByte(uint8_t byte, int64_t arrivalNs, std::vector<DecodedFrame>& out) override;

    const int totalCells;
    std::size_t payloadLength = 0;
};

} // namespace displaysim
