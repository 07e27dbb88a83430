// Chords: when the host hears of them and what code word and routing number it gets.
#include <gtest/gtest.h>

#include <sstream>

#include "TestDriver.h"

namespace {

// Runs "+5 +7 -5 -7" (press and release key-table indexes; "*" releases all keys).
std::vector<Callback> RunKeys(const std::string& script, JFWKEYFUNC keyFunc = RecordKey)
{
    // The recorded calls are shared by all tests, so they are emptied here, while the fresh driver
    // starts each script with no key held and no chord open.
    Calls().clear();
    TestDriver driver;
    driver.Open("COM1", keyFunc);
    std::istringstream in(script);
    std::string op;
    while (in >> op) {
        if (op == "*") {
            driver.ReleaseAllKeys();
        } else {
            // The cast limits a script to indexes 0 to 255; 256 would wrap round to key 0.
            int key = std::stoi(op.substr(1));
            if (op[0] == '+') driver.PressKey(static_cast<unsigned char>(key));
            else driver.ReleaseKey(static_cast<unsigned char>(key));
        }
    }
    return Calls();
}

TEST(KeyTable, ChordsAreReportedOnceAtTheirFirstRelease)
{
    // The code word has its top bit set and one byte per key, the highest index lowest: keys 3 and
    // 4 give 0x80000304. Indexes 129 to 228 share the byte 0x81 and carry their cell as routing
    // number, 130 - 128 = 2; from 229 on the byte is 0x82 and the number is the index less 28, 229
    // giving 201. With two routing keys, 129 and 228, the number is that of the higher one, 100.
    struct Case {
        const char* script;
        std::vector<Callback> expected;
    } cases[] = {
        {"+5 -5 +7 -7", {{0x80000005, 0}, {0x80000007, 0}}},
        {"+3 +4 -3 -4", {{0x80000304, 0}}},
        {"+130 -130", {{0x80000081, 2}}},
        {"+5 +130 -130 -5", {{0x80000581, 2}}},
        {"+129 +228 -129 -228", {{0x80008181, 100}}},
        {"+229 -229", {{0x80000082, 201}}},
        {"+255 -255", {{0x80000082, 227}}},
        {"+128 -128", {{0x80000080, 0}}},
        {"+1 +2 +3 +4 +5 -1 -2 -3 -4 -5", {{0x82030405, 0}}},  // four highest indexes
        {"+0 -0", {}},                                            // code word 0 is not reported
        {"+0 +9 -0 -9", {{0x80000009, 0}}},
        {"+1 +2 -1 +3 -2 -3", {{0x80000102, 0}, {0x80000203, 0}}},  // a new press reopens the chord
        {"+1 +1 -1", {{0x80000001, 0}}},
        {"-1", {}},
        {"+1 +2 *", {{0x80000102, 0}}},
        {"*", {}},
        {"+1 -1 *", {{0x80000001, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(RunKeys(c.script), c.expected);
    }
}

TEST(KeyTable, PressAndReleaseReportWhetherTheTableChanged)
{
    // The driver is not opened here: the table works without a port or a callback.
    TestDriver driver;
    EXPECT_EQ(driver.PressKey(9), 1);
    EXPECT_EQ(driver.PressKey(9), 0);
    EXPECT_EQ(driver.IsKeyPressed(9), 1);
    EXPECT_EQ(driver.ReleaseKey(9), 1);
    EXPECT_EQ(driver.ReleaseKey(9), 0);
    // The query takes indexes outside 0 to 255 and must answer 0 for them, not read beyond the
    // table.
    EXPECT_EQ(driver.IsKeyPressed(-1), 0);
    EXPECT_EQ(driver.IsKeyPressed(256), 0);
}

TEST(KeyTable, WithoutACallbackTheTableStillChanges)
{
    Calls().clear();
    TestDriver driver;
    driver.Open("COM1", nullptr);
    driver.PressKey(5);
    EXPECT_EQ(driver.ReleaseKey(5), 1);
    EXPECT_EQ(driver.IsKeyPressed(5), 0);
    EXPECT_TRUE(Calls().empty());
}

TEST(KeyTable, ClearKeysForgetsWithoutReporting)
{
    Calls().clear();
    TestDriver driver;
    driver.Open("COM1", RecordKey);
    driver.PressKey(5);
    driver.ClearKeys();
    // Key 5 is already gone from the table, so there is nothing to release and nothing to report.
    driver.ReleaseAllKeys();
    EXPECT_TRUE(Calls().empty());
    driver.PressKey(6);  // chord state stays open from the earlier press
    driver.ReleaseKey(6);
    EXPECT_EQ(Calls(), (std::vector<Callback>{{0x80000006, 0}}));
}

}
