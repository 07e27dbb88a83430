/*
 * Builds the display's cell frame, reordering the image so that text goes out ahead of status.
 */
#include "CellFrame.h"

namespace CellFrame {

namespace {
void Append(unsigned char cell, unsigned char* buffer, std::size_t& length)
{
    buffer[length++] = cell;
    if (cell == 0x1B) buffer[length++] = cell;
}
}

std::size_t Build(const unsigned char* image, unsigned textCount, unsigned statusCount,
                  unsigned char* buffer)
{
    // The image has 128 cells; a doubled frame of them must fit into the buffer.
    constexpr unsigned kMaxCells = (kBufferSize - 2) / 2;
    // Status cells take precedence: with 4 status and 200 text cells, text is cut to 123, and 127
    // doubled cells plus two header bytes fill exactly 256.
    if (statusCount > kMaxCells) statusCount = kMaxCells;
    if (textCount > kMaxCells - statusCount) textCount = kMaxCells - statusCount;

    std::size_t length = 0;
    buffer[length++] = 0x1B;
    buffer[length++] = 0x01;
    for (unsigned i = 0; i < textCount; ++i) Append(image[statusCount + i], buffer, length);
    for (unsigned i = 0; i < statusCount; ++i) Append(image[i], buffer, length);
    return length;
}

}
