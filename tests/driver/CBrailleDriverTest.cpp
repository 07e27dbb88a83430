// The cell image rules of the driver object: what reaches the device and when.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TestDriver.h"

namespace {

// Pads the given cells with zeros to a whole image, so a comparison also proves the rest blank.
// The copy is unchecked: head must not be longer than kImageSize.
std::vector<unsigned char> Image(std::initializer_list<unsigned char> head)
{
    std::vector<unsigned char> image(CBrailleDriver::kImageSize, 0);
    std::copy(head.begin(), head.end(), image.begin());
    return image;
}

class DriverImage : public ::testing::Test {
protected:
    // If opening fails, the fatal assertion keeps the test body from running on a driver without a
    // port.
    void SetUp() override { ASSERT_EQ(driver.Open("COM1:9600,n,8,1", RecordKey), 1); }
    TestDriver driver;
};

TEST_F(DriverImage, ChangedImageIsSentUnchangedImageIsNot)
{
    const unsigned char cells[] = {1, 2, 3};
    EXPECT_EQ(driver.Display(cells, 3), 1);
    // The answer is 1 although nothing is sent, so the return value does not tell whether a frame
    // went out.
    EXPECT_EQ(driver.Display(cells, 3), 1);
    ASSERT_EQ(driver.sent.size(), 1u);
    EXPECT_EQ(driver.sent[0], Image({1, 2, 3}));
}

TEST_F(DriverImage, FewerCellsLeaveTheRestBlank)
{
    const unsigned char full[24] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    driver.Display(full, 24);
    const unsigned char two[] = {7, 7};
    driver.Display(two, 2);
    ASSERT_EQ(driver.sent.size(), 2u);
    EXPECT_EQ(driver.sent[1], Image({7, 7}));
}

TEST_F(DriverImage, SurplusCellsTakePartInTheComparison)
{
    std::vector<unsigned char> cells(30, 0);
    driver.Display(cells.data(), 30);  // all blank: equal to the blank image shown
    EXPECT_TRUE(driver.sent.empty());
    cells[27] = 0x3F;                  // beyond the 24 text cells
    driver.Display(cells.data(), 30);
    ASSERT_EQ(driver.sent.size(), 1u);
    // The recorded image is longer than the text cells, which is why index 27 can be read here.
    EXPECT_EQ(driver.sent[0][27], 0x3F);
}

TEST_F(DriverImage, HostileCountsAndPointersAreHarmless)
{
    // Exactly as long as the image, so with INT32_MAX as the count one more byte read would be
    // past the end of the vector.
    std::vector<unsigned char> big(CBrailleDriver::kImageSize, 0x11);
    struct Case {
        const char* name;
        const unsigned char* cells;
        int32_t count;
        int expectedSends;
    } cases[] = {
        {"null pointer with a count", nullptr, 24, 0},
        {"negative count", big.data(), -5, 0},
        {"most negative count", big.data(), INT32_MIN, 0},
        {"huge count reads at most the image", big.data(), INT32_MAX, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new driver for each case: an image left by an earlier case could hide a send or cause
        // one.
        TestDriver d;
        d.Open("COM1", RecordKey);
        EXPECT_EQ(d.Display(c.cells, c.count), 1);
        EXPECT_EQ(d.DisplayStatus(c.cells, c.count), 1);
        // Counted after both calls: in the last case Display and DisplayStatus together send one
        // image.
        EXPECT_EQ(static_cast<int>(d.sent.size()), c.expectedSends);
    }
}

TEST(DriverBeforeInit, DisplayCallsDoNothing)
{
    TestDriver driver;
    const unsigned char cells[] = {1};
    EXPECT_EQ(driver.Display(cells, 1), 1);
    EXPECT_EQ(driver.Clear(), 1);
    EXPECT_EQ(driver.DisplayStatus(cells, 1), 1);
    EXPECT_TRUE(driver.sent.empty());
}

TEST(DriverStatusCells, NoStatusCellsMeansNothingToDo)
{
    TestDriver driver(24, 0);
    driver.Open("COM1", RecordKey);
    const unsigned char cells[] = {5, 6};
    EXPECT_EQ(driver.DisplayStatus(cells, 2), 1);
    EXPECT_TRUE(driver.sent.empty());
}

TEST(DriverStatusCells, StatusCellsLeadTheImage)
{
    TestDriver driver(80, 4);
    driver.Open("COM1", RecordKey);
    // The fifth value is dropped and does not spill into the first text cell: index 4 is still 0
    // in the first image and becomes 9 only through Display.
    const unsigned char status[] = {1, 2, 3, 4, 5};  // one too many
    driver.DisplayStatus(status, 5);
    const unsigned char text[] = {9};
    driver.Display(text, 1);
    ASSERT_EQ(driver.sent.size(), 2u);
    EXPECT_EQ(driver.sent[0], Image({1, 2, 3, 4}));
    // Status and text share one image, so sending new text sends the status cells again.
    EXPECT_EQ(driver.sent[1], Image({1, 2, 3, 4, 9}));
}

TEST_F(DriverImage, ClearBlanksOnceThenHasNothingToDo)
{
    const unsigned char cells[] = {1};
    driver.Display(cells, 1);
    driver.Clear();
    driver.Clear();
    ASSERT_EQ(driver.sent.size(), 2u);
    // The first Clear sends the blank image; the second finds it already shown.
    EXPECT_EQ(driver.sent[1], Image({}));
}

TEST_F(DriverImage, AFailedSendReportsZeroAndIsNotRepeated)
{
    driver.sendResult = 0;
    const unsigned char cells[] = {1};
    EXPECT_EQ(driver.Display(cells, 1), 0);
    driver.sendResult = 1;
    EXPECT_EQ(driver.Display(cells, 1), 1);
    // The failed attempt is recorded too, and the image counts as shown from then on. The second
    // call therefore finds no change, answers 1 and leaves the count at one.
    EXPECT_EQ(driver.sent.size(), 1u);
}

TEST(DriverPortText, NullIsEmptyAndLongTextIsCut)
{
    TestDriver a;
    a.Open(nullptr, RecordKey);
    EXPECT_STREQ(a.GetPortText(), "");
    std::string longText(200, 'x');
    TestDriver b;
    b.Open(longText.c_str(), RecordKey);
    // 79 characters and the terminating zero make 80 bytes.
    EXPECT_EQ(std::strlen(b.GetPortText()), 79u);
}

}

namespace {

TEST_F(DriverImage, ALostPortBlanksTheDisplayButKeepsTheHostsCellsForTheReopen)
{
    const unsigned char cells[] = {4, 5};
    driver.Display(cells, 2);
    // Closing sends a blank image but must not overwrite the host's cells, or Refresh would have
    // nothing to bring back.
    driver.CloseDeviceSteps(true);
    EXPECT_EQ(driver.sent.back(), Image({})) << "blanked while the port was still open";
    EXPECT_EQ(driver.Device(), nullptr);
    driver.InitDevice("COM1");
    driver.Refresh();
    EXPECT_EQ(driver.sent.back(), Image({4, 5}));
    EXPECT_EQ(driver.Display(cells, 2), 1);
    // The three sends are the cells 4 and 5, the blank image at closing, and the same cells from
    // Refresh. InitDevice sends no image by itself.
    EXPECT_EQ(driver.sent.size(), 3u) << "the same cells again send nothing";
}

}
