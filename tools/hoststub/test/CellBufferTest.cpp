#include <gtest/gtest.h>

#include <vector>

#include "CellBuffer.h"

namespace {

// Every byte up to `count` must be readable (AddressSanitizer checks the reads) and the
// bytes beyond those given must be zero.
TEST(CellBuffer, CoversTheGivenBytesAndTheCount)
{
    struct Case {
        std::vector<unsigned char> cells;
        int32_t count;
        size_t size;
    };
    const Case cases[] = {
        {{1, 2, 3}, 3, 3},   // the usual call
        {{1, 2}, 40, 40},    // count larger than the bytes: zero-filled up to it
        {{1, 2, 3}, 1, 3},   // count smaller: all bytes still there
        {{7}, -5, 1},        // negative count: only the bytes
        {{}, 0, 1},          // empty: still a valid pointer
    };
    for (const Case& c : cases) {
        CellBuffer buffer(c.cells, c.count);
        ASSERT_TRUE(buffer.Ok());
        ASSERT_EQ(buffer.Size(), c.size);
        for (size_t i = 0; i < buffer.Size(); ++i) {
            unsigned char expected = i < c.cells.size() ? c.cells[i] : 0;
            EXPECT_EQ(buffer.Data()[i], expected) << "count " << c.count << " byte " << i;
        }
    }
}

} // namespace
