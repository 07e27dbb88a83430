// The byte log a user may send: cells and typed chords left out, the rest as it was.
#include "ByteLogMask.h"
#include "ByteLogRecorder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using ByteLog::Direction;
using Protocol = ByteLogMask::Protocol;

// Transfers given as the line would show them: "1B 01 -- --".
std::string Shown(ByteLogMask& mask, Direction direction, const std::vector<uint8_t>& bytes)
{
    // One flag per byte, zero to start with, so a byte that Mark leaves alone is shown in hex.
    std::vector<uint8_t> flags(bytes.size());
    // The mask comes in by reference and keeps its place in the stream between calls, so transfers
    // must be passed in line order and to the same mask.
    mask.Mark(direction, bytes.data(), bytes.size(), flags.data());
    std::string line = ByteLog::FormatLine(direction, 0, bytes.data(), bytes.size(), flags.data());
    // Cuts off the line's prefix. The search starts at 2 to pass the colon in "T:"; in "T:0 sent
    // 4: 1B 01" it finds the one at 10, and the bytes begin at 12.
    return line.substr(line.find(':', 2) + 2);
}

// One row of the table below: transfers go through a single mask in order, and shown[i] is the
// text expected for transfers[i].
struct MaskCase {
    const char* what;
    Protocol protocol;
    Direction direction;
    std::vector<std::vector<uint8_t>> transfers;
    std::vector<std::string> shown;
};

// Each row spells out by hand what stays readable and what turns into "--". A doubled 1B inside a
// hidden field is hidden in both bytes, so the number of bytes logged still equals the number on
// the line.
TEST(ByteLogMask, HidesCellsAndTypedChordsOnly)
{
    const Direction S = Direction::Sent, R = Direction::Read;
    const MaskCase cases[] = {
        {"start-up commands",
         Protocol::Key,
         S,
         {{0x1B, 0x05}, {0x1B, 0x12, 0x01, 0x01}},
         {"1B 05", "1B 12 01 01"}},
        {"cells, a 1B cell doubled",
         Protocol::Key,
         S,
         {{0x1B, 0x01, 0x01, 0x1B, 0x1B, 0x00}},
         {"1B 01 -- -- -- --"}},
        {"each write a frame of its own",
         Protocol::Key,
         S,
         {{0x1B, 0x01, 0x1B, 0x1B}, {0x1B, 0x01, 0x07}},
         {"1B 01 -- --", "1B 01 --"}},
        {"braille input keys, typed by a braille keyboard or by the screen reader",
         Protocol::Key,
         R,
         {{0x1B, 0x2B, 0x05, 0x1B, 0x33, 0x04, 0x00}},
         {"1B 2B -- 1B 33 -- --"}},
        {"the display's own keys and routing",
         Protocol::Key,
         R,
         {{0x1B, 0x24, 0x01, 0x1B, 0x28, 0xFE, 0x1B, 0x22, 0x00, 0x10, 0x1B, 0x27, 0x05, 0x1B, 0x34, 0x02}},
         {"1B 24 01 1B 28 FE 1B 22 00 10 1B 27 05 1B 34 02"}},
        {"a chord cut between reads",
         Protocol::Key,
         R,
         {{0x1B}, {0x33, 0x00}, {0x09, 0x1B, 0x24}, {0x00}},
         {"1B", "33 --", "-- 1B 24", "00"}},
        {"a doubled 1B chord byte cut between reads",
         Protocol::Key,
         R,
         {{0x1B, 0x2B, 0x1B}, {0x1B, 0x1B, 0x24, 0x01}},
         {"1B 2B --", "-- 1B 24 01"}},
        {"bytes after a chord's payload",
         Protocol::Key,
         R,
         {{0x1B, 0x2B, 0x01, 0x55, 0x1B, 0x2B, 0x00}},
         {"1B 2B -- 55 1B 2B --"}},
        {"0x40 takes a lone 1B as its byte",
         Protocol::Key,
         R,
         {{0x1B, 0x40, 0x1B, 0x1B, 0x2B, 0x03}},
         {"1B 40 1B 1B 2B --"}},
        {"module header and cells written apart",
         Protocol::Module,
         S,
         {{0x1B, 0x51, 0x0B, 0x90, 0x41, 0x01, 0x02, 0x00, 0x00, 0x04}, {0x01, 0x02, 0x03, 0x04}, {0x1B, 0x50, 0x05}},
         {"1B 51 0B 90 41 01 02 00 00 04", "-- -- -- --", "1B 50 05"}},
        {"module cells after their header",
         Protocol::Module,
         S,
         {{0x1B, 0x51, 0x0B, 0x90, 0x41, 0x00, 0x00, 0x00, 0x00, 0x04, 0x01, 0x1B, 0x1B, 0x03, 0x04}},
         {"1B 51 0B 90 41 00 00 00 00 04 -- -- -- -- --"}},
        {"a module header byte 1B stays",
         Protocol::Module,
         S,
         {{0x1B, 0x51, 0x0B, 0x90, 0x41, 0x1B, 0x1B, 0x00, 0x00, 0x00, 0x04, 0x01, 0x02, 0x03, 0x04}},
         {"1B 51 0B 90 41 1B 1B 00 00 00 04 -- -- -- --"}},
        {"module query and acknowledgement",
         Protocol::Module,
         S,
         {{0x1B, 0x50, 0x05, 0x00, 0x00, 0x00, 0x00, 0x04}, {0x1B, 0x50, 0x05, 0x90, 0x41, 0x07, 0x00, 0x01}},
         {"1B 50 05 00 00 00 00 04", "1B 50 05 90 41 07 00 01"}},
        {"module data from the display",
         Protocol::Module,
         R,
         {{0x1B, 0x51, 0x07, 0x90, 0x41, 0x07, 0x00, 0x02, 0x00, 0x01}},
         {"1B 51 07 90 41 07 00 02 00 01"}},
    };
    for (const MaskCase& c : cases) {
        // A new mask for each row keeps a frame left unfinished by one row out of the next, while
        // the transfers within a row share it. In the cut chord, the lone 1B of the first read
        // makes 33 an identifier in the second, which hides one payload byte there and the other
        // in the third.
        ByteLogMask mask(c.protocol);
        // Stops before the loop could index past the end of shown when a row has been given too
        // few texts.
        ASSERT_EQ(c.transfers.size(), c.shown.size()) << c.what;
        for (std::size_t i = 0; i < c.transfers.size(); ++i)
            EXPECT_EQ(Shown(mask, c.direction, c.transfers[i]), c.shown[i]) << c.what << ", transfer " << i;
    }
}

// A session made up at random, each wire byte with whether it holds what the user read or
// typed, as the protocols define their frames.
struct Wire {
    // Kept apart because the key protocol's mask is given one whole write per call.
    std::vector<std::vector<uint8_t>> writes; // the driver's, one frame each
    std::vector<uint8_t> reads;               // the display's, one stream
    // Holds one flag for each byte on the wire, doubled 1B bytes included, so its length is the
    // sum of the sizes of all writes.
    std::vector<uint8_t> writeSecret;         // flags of all writes, in order
    std::vector<uint8_t> readSecret;
};

// Appends one payload byte as it goes over the line, with its flag. A secret 1B becomes 1B 1B with
// flags 1 1. The 1B that opens a frame must be added directly instead, or it would be doubled too.
void Put(std::vector<uint8_t>& out, std::vector<uint8_t>& secret, uint8_t byte, bool isSecret)
{
    out.push_back(byte);
    secret.push_back(isSecret);
    if (byte == 0x1B) { // doubled inside a frame
        out.push_back(byte);
        secret.push_back(isSecret);
    }
}

// Builds the driver's frames and the display's key messages along with the flags a right mask must
// give, without using the mask itself, so that the two can be compared.
Wire KeySession(std::mt19937& random)
{
    Wire wire;
    // About one byte in four is 1B, far more than chance would give, so that doubling and runs of
    // 1B come up in nearly every session.
    auto byte = [&] { return static_cast<uint8_t>(random() % 4 == 0 ? 0x1B : random() % 256); };
    for (int i = 0; i < 20; ++i) {
        std::vector<uint8_t> frame{0x1B, 0x01};
        wire.writeSecret.insert(wire.writeSecret.end(), {0, 0});
        if (random() % 5 == 0) {
            frame = {0x1B, 0x12, 0x01, 0x01};
            // The two flags added above already cover 1B 12; these two are for 01 01, which makes
            // four flags for the four bytes.
            wire.writeSecret.insert(wire.writeSecret.end(), {0, 0});
        } else {
            // 24 cells take 24 to 48 bytes on the wire, depending on how many of them are 1B.
            for (int cell = 0; cell < 24; ++cell) Put(frame, wire.writeSecret, byte(), true);
        }
        wire.writes.push_back(frame);
    }
    struct Message {
        uint8_t identifier;
        int length; // 0: a routing bitmap of 1 to 11 bytes
    };
    // The draw below takes a number from 0 to 7, so it must change along with the number of rows
    // here.
    const Message messages[] = {{0x24, 1}, {0x28, 1}, {0x34, 1}, {0x27, 1}, {0x2C, 2}, {0x22, 0}, {0x2B, 1}, {0x33, 2}};
    for (int i = 0; i < 200; ++i) {
        const Message& m = messages[random() % 8];
        wire.reads.insert(wire.reads.end(), {0x1B, m.identifier});
        wire.readSecret.insert(wire.readSecret.end(), {0, 0});
        // The length counts bytes before doubling: a 33 message of length 2 whose bytes are both
        // 1B has four payload bytes on the wire.
        int length = m.length ? m.length : 1 + static_cast<int>(random() % 11);
        // Only these two identifiers carry typed input; the payloads of the others are expected to
        // stay readable.
        bool chord = m.identifier == 0x2B || m.identifier == 0x33;
        for (int b = 0; b < length; ++b) Put(wire.reads, wire.readSecret, byte(), chord);
    }
    return wire;
}

// The module counterpart of KeySession: in the blocks written only the cells are secret, and
// nothing the display sends is.
Wire ModuleSession(std::mt19937& random)
{
    Wire wire;
    auto byte = [&] { return static_cast<uint8_t>(random() % 4 == 0 ? 0x1B : random() % 256); };
    for (int i = 0; i < 20; ++i) {
        std::vector<uint8_t> block{0x1B, 0x51};
        wire.writeSecret.insert(wire.writeSecret.end(), {0, 0});
        int cells = random() % 2 ? 80 : 27;
        if (random() % 3 == 0) cells = 20; // 20 + 7 is 0x1B: a doubled length byte
        // The length covers the six header bytes and the count byte as well as the cells, hence
        // the 7: 80 cells give 87.
        Put(block, wire.writeSecret, static_cast<uint8_t>(cells + 7), false);
        // These bytes may be 1B and so doubled, which moves the first cell further along; a mask
        // that counted raw bytes would begin hiding too early.
        for (int h = 0; h < 6; ++h) Put(block, wire.writeSecret, byte(), false);
        // With 27 cells this count is itself 1B and goes out twice, just before the first secret
        // byte.
        Put(block, wire.writeSecret, static_cast<uint8_t>(cells), false);
        for (int c = 0; c < cells; ++c) Put(block, wire.writeSecret, byte(), true);
        wire.writes.push_back(block);
    }
    for (int i = 0; i < 100; ++i) {
        wire.reads.insert(wire.reads.end(), {0x1B, static_cast<uint8_t>(random() % 2 ? 0x50 : 0x51)});
        wire.readSecret.insert(wire.readSecret.end(), {0, 0});
        // 4 to 23 bytes, so the length byte is never 1B here, though payload bytes can be.
        int length = 4 + static_cast<int>(random() % 20);
        Put(wire.reads, wire.readSecret, static_cast<uint8_t>(length), false);
        for (int b = 0; b < length; ++b) Put(wire.reads, wire.readSecret, byte(), false);
    }
    return wire;
}

// Transfers cut at random places, as a serial line delivers them.
std::vector<uint8_t> MarkCut(ByteLogMask& mask, Direction direction, std::mt19937& random,
                             const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> flags(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        // One to nine bytes, but no more than are left. It is never zero, so the loop ends, and a
        // cut may fall between the two halves of a doubled 1B.
        std::size_t n = std::min<std::size_t>(1 + random() % 9, bytes.size() - at);
        // Bytes and flags move on by the same offset, so the result lines up with the input as if
        // it had been marked in one call.
        mask.Mark(direction, bytes.data() + at, n, flags.data() + at);
        at += n;
    }
    return flags;
}

// The seed fixes the session and its cuts, so a failure can be repeated from the seed in its
// message. One mask serves both directions of a session, as in a running driver.
TEST(ByteLogMask, RandomSessionsHideExactlyTheSecretBytes)
{
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 random(seed);
        // Remainder 2 picks the module protocol, 0 and 1 the key protocol: seed 5 is a module
        // session, seed 6 a key session.
        const int kind = seed % 3; // key protocol (two in three), module protocol
        Wire wire = kind == 2 ? ModuleSession(random) : KeySession(random);
        ByteLogMask mask(kind == 2 ? Protocol::Module : Protocol::Key);
        std::vector<uint8_t> writeFlags;
        if (kind == 2) {
            // A modular driver writes a block's header and its cells apart.
            std::vector<uint8_t> all;
            for (const auto& write : wire.writes) all.insert(all.end(), write.begin(), write.end());
            // All blocks are joined and cut anywhere, so the mask has to find block ends from the
            // length bytes and not from the write boundaries.
            writeFlags = MarkCut(mask, Direction::Sent, random, all);
        } else {
            for (const auto& write : wire.writes) {
                std::vector<uint8_t> flags(write.size());
                // Written whole, since in the key protocol each write starts a new frame and a cut
                // one would be taken for two.
                mask.Mark(Direction::Sent, write.data(), write.size(), flags.data());
                writeFlags.insert(writeFlags.end(), flags.begin(), flags.end());
            }
        }
        // The vectors are compared by value, so a flag for a hidden byte has to be exactly 1, not
        // just nonzero.
        ASSERT_EQ(writeFlags, wire.writeSecret) << "seed " << seed;
        ASSERT_EQ(MarkCut(mask, Direction::Read, random, wire.reads), wire.readSecret) << "seed " << seed;
    }
}

// Keeps only the lines that parse as byte lines; a stop line is dropped, so a size of 1 means that
// one transfer was really logged.
std::vector<ByteLog::Entry> Parsed(const std::vector<std::string>& lines)
{
    std::vector<ByteLog::Entry> entries;
    for (const std::string& line : lines) {
        ByteLog::Entry entry;
        if (ByteLog::ParseLine(line, entry)) entries.push_back(entry);
    }
    return entries;
}

TEST(ByteLogRecorder, SettingChoosesNoneMaskedOrEveryByte)
{
    const std::vector<uint8_t> cells{0x1B, 0x01, 0x41, 0x42};
    struct Row {
        int mode;
        std::vector<std::string> lines;
    } rows[] = {
        {0, {}},
        {1, {"T:9 sent 4: 1B 01 -- --"}},
        {7, {"T:9 sent 4: 1B 01 -- --"}}, // any other value on: the safe one
        {2, {"T:9 sent 4: 1B 01 41 42"}},
    };
    for (const Row& row : rows) {
        ByteLogRecorder recorder(Protocol::Key);
        // The second argument is the size the log file already has; 0 leaves plenty of room, so
        // only the mode decides what comes back.
        recorder.Start(row.mode, 0);
        EXPECT_EQ(recorder.Record(Direction::Sent, 9, cells.data(), cells.size()), row.lines) << row.mode;
    }
}

TEST(ByteLogRecorder, StopsWithOneLineAtTheLimitUntilTheNextStart)
{
    const std::vector<uint8_t> key{0x1B, 0x24, 0x01};
    // What one transfer counts towards the limit: its text plus the recorder's fixed overhead. The
    // tick and the bytes are the same in each call, so each line costs the same.
    const std::size_t perLine =
        ByteLog::FormatLine(Direction::Read, 5, key.data(), 3).size() + ByteLogRecorder::kLineOverhead;
    ByteLogRecorder recorder(Protocol::Key);
    // Room for exactly three lines after the 1000 bytes already there: a line that just reaches
    // the limit is still written, and the fourth is the first to go over it.
    const uint64_t limit = 1000 + 3 * perLine;
    recorder.Start(1, 1000, limit); // the file already holds 1000 bytes
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Parsed(recorder.Record(Direction::Read, 5, key.data(), 3)).size(), 1u);
    std::vector<std::string> last = recorder.Record(Direction::Read, 5, key.data(), 3);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_TRUE(ByteLog::IsStopLine(last[0])) << last[0];
    EXPECT_NE(last[0].find(std::to_string(limit)), std::string::npos) << last[0];
    // After the stop line a transfer yields nothing at all, so the notice appears once and the
    // file does not go on growing.
    EXPECT_TRUE(recorder.Record(Direction::Read, 5, key.data(), 3).empty());

    // Start clears the stopped state and counts afresh from the size it is given.
    recorder.Start(1, 0, limit); // the log emptied and braille restarted
    EXPECT_EQ(Parsed(recorder.Record(Direction::Read, 5, key.data(), 3)).size(), 1u);
    recorder.Start(1, limit, limit); // a full log stops at the first transfer
    EXPECT_TRUE(ByteLog::IsStopLine(recorder.Record(Direction::Read, 5, key.data(), 3).at(0)));
}

// Masking loses the value: 41 and 1B both come back as 00, and only the flag tells them from a
// real 00 on the line.
TEST(ByteLogLine, MaskedBytesReadBackAsMasked)
{
    const uint8_t bytes[] = {0x1B, 0x01, 0x41, 0x1B};
    const uint8_t masked[] = {0, 0, 1, 1};
    std::string line = ByteLog::FormatLine(Direction::Sent, 3, bytes, 4, masked);
    EXPECT_EQ(line, "T:3 sent 4: 1B 01 -- --");
    ByteLog::Entry entry;
    ASSERT_TRUE(ByteLog::ParseLine(line, entry));
    EXPECT_EQ(entry.bytes, (std::vector<uint8_t>{0x1B, 0x01, 0x00, 0x00}));
    EXPECT_EQ(entry.masked, (std::vector<uint8_t>{0, 0, 1, 1}));
    // A single dash is neither a hex byte nor the two-dash mark, so the whole line is refused.
    EXPECT_FALSE(ByteLog::ParseLine("T:3 sent 2: 1B -", entry));
    EXPECT_FALSE(ByteLog::IsStopLine(line));
    // Byte lines and stop lines must not be taken for each other, or a replay or a count of lines
    // would include the notice.
    EXPECT_FALSE(ByteLog::ParseLine(ByteLog::StopLine(3, 100), entry));
}

}
