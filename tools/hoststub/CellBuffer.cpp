#include "CellBuffer.h"

#include <cstdlib>
#include <cstring>

CellBuffer::CellBuffer(const std::vector<unsigned char>& cells, int32_t count)
{
    size_t size = cells.size();
    if (count > 0 && static_cast<size_t>(count) > size) size = static_cast<size_t>(count);
    if (size == 0) size = 1; // never a null pointer where the test meant an empty array
    // calloc: large counts cost address space, not zero-filling time.
    data_ = static_cast<unsigned char*>(std::calloc(size, 1));
    if (data_ == nullptr) return;
    size_ = size;
    if (!cells.empty()) std::memcpy(data_, cells.data(), cells.size());
}

CellBuffer::~CellBuffer()
{
    std::free(data_);
}
