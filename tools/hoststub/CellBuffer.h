#pragma once
// The memory handed to BrlDisplay/BrlDisplayStatus: the given bytes, zero-filled up to the
// count passed with them, so that a driver that reads `count` cells stays inside memory
// the stand-in owns even when a test passes a count larger than its bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

class CellBuffer {
public:
    CellBuffer(const std::vector<unsigned char>& cells, int32_t count);
    ~CellBuffer();
    CellBuffer(const CellBuffer&) = delete;
    CellBuffer& operator=(const CellBuffer&) = delete;

    // False when the memory could not be had (a count near 2^31 on a small machine).
    bool Ok() const { return data_ != nullptr; }
    const unsigned char* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    unsigned char* data_ = nullptr;
    size_t size_ = 0;
};
