#pragma once
// The frame that carries the cell image to the display: 1B 01, the text cells, then the
// status cells, each cell byte 1B sent twice.

#include <cstddef>

namespace CellFrame {
constexpr std::size_t kBufferSize = 256;

// Builds the frame into buffer (kBufferSize bytes) and returns its length. The image holds
// the status cells first, then the text cells. Counts are clamped so that the frame fits.
std::size_t Build(const unsigned char* image, unsigned textCount, unsigned statusCount,
                  unsigned char* buffer);
}

namespace StartupCommands {
constexpr unsigned char kFirst[] = {0x1B, 0x05};
constexpr unsigned char kSecond[] = {0x1B, 0x12, 0x01, 0x01};
}
