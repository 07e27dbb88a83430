// What the finder says: the answer a support person reads out, in sentences a screen reader
// reads well line by line.

#include "DisplayBytes.h"
#include "FinderReport.h"

#include <gtest/gtest.h>

#include <string>

using namespace finder_test;

namespace {

// Takes the bytes the whole way from observer through identification to the sentences. The short
// port name and the port text are separate because the first opens the lines, while the second,
// with any line settings, is what the user is told to enter.
std::vector<std::string> VerdictFor(const Bytes& bytes, const std::string& portText = "COM3")
{
    LineObserver observer;
    observer.Feed(bytes.data(), static_cast<int>(bytes.size()));
    return FinderReport::Verdict("COM3", portText, observer.Evidence(),
                                 DisplayIdentifier::Identify(observer.Evidence()));
}

std::string Text(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Searches the joined text, so a phrase is found in any line, but not when it runs across a line
// end.
bool Contains(const std::vector<std::string>& lines, const std::string& part)
{
    return Text(lines).find(part) != std::string::npos;
}

// Whole sentences: no table, no column layout, no line that needs the one before it to
// be understood by its first words, nothing a speech synthesizer spells out.
void ExpectPlainSentences(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // Must stop here for an empty line, because front and back below need at least one
        // character.
        ASSERT_FALSE(line.empty());
        EXPECT_NE(line.front(), ' ');
        EXPECT_EQ(line.find('|'), std::string::npos);
        EXPECT_EQ(line.find('\t'), std::string::npos);
        // Two blanks in a row would be a sign of columns lined up by eye.
        EXPECT_EQ(line.find("  "), std::string::npos);
        EXPECT_EQ(line.find("--- "), std::string::npos);
        EXPECT_EQ(line.back(), '.');
        // Where char is signed, a byte above 0x7F is negative and fails the lower bound; where it
        // is unsigned, it fails the upper one.
        for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "not plain ASCII: " << int(c);
    }
}

TEST(FinderReport, NamesTheDriverAndThePortTextWhenTheLineSettlesIt)
{
    for (const ModelInfo& model : kModels) {
        SCOPED_TRACE(model.name);
        // Key 11 is pressed only on models that take keys 1 to 16. That settles ska24drv against
        // sdi24drv, while sdi24drv itself, which has no such key, ends in the branch with the
        // short list.
        Bytes bytes = UserPresses(model, model.inputKeys == InputKeyRange::Keys1To16);
        // Without the answer to the module query the cell count of a modular display stays
        // unknown, and no single driver could be named.
        if (model.protocol == DeviceProtocol::Module) Append(bytes, ModuleAnswer(model));
        const std::vector<std::string> lines = VerdictFor(bytes, "COM3:19200,n,8,1");
        ExpectPlainSentences(lines);
        const std::string driver = std::string(model.name) + ".kvd";
        // The search includes the driver's own name, because the question in a short list also
        // says "then the driver is", but about the other driver of the pair.
        if (Contains(lines, "the driver is " + driver)) {
            EXPECT_TRUE(Contains(lines, "choose " + driver + " and the port COM3:19200,n,8,1."));
        } else {
            // The pairs of the polling drivers: a short list with the question.
            EXPECT_TRUE(Contains(lines, "The line cannot tell these drivers apart.")) << Text(lines);
            EXPECT_TRUE(Contains(lines, "The question that settles it")) << Text(lines);
            // Even when the line cannot settle it, the right driver has to be in the list.
            EXPECT_TRUE(Contains(lines, driver)) << Text(lines);
        }
    }
}

TEST(FinderReport, AShortListSaysHowTheDriversDifferAndWhichKeySettlesIt)
{
    // Key 11 is not pressed, so all that is known is 24 cells and key 1, and both drivers with 24
    // cells fit. They are named in the order of the model table, not with the simulated one first.
    const std::vector<std::string> lines = VerdictFor(UserPresses(*FindModel("sdi24drv")));
    ExpectPlainSentences(lines);
    EXPECT_EQ(Text(lines),
              "COM3: a display answered. Its rightmost routing key is cell 24, so it has 24 cells.\n"
              "COM3: it has braille keys; the highest key seen is key 1.\n"
              "COM3: the drivers that fit are ska24drv.kvd and sdi24drv.kvd.\n"
              "The line cannot tell these drivers apart.\n"
              "ska24drv.kvd takes input keys 1 to 16, types into Windows with the braille keys, and reads the keys "
              "at once.\n"
              "sdi24drv.kvd takes input keys 1 to 10 and reads the keys only while the screen reader calls its timer.\n"
              "The question that settles it: does the display have keys 11 to 16 after its ten braille keys? If it "
              "does, run the finder again and press one of them: then the driver is ska24drv.kvd.\n"
              "If it does not, ask which of these drivers came with the display.\n"
              "Either way, the port text for the screen reader is COM3.\n");
}

// While listening: the question of a pair is asked at once, so the user can answer it by a key.
TEST(FinderReport, AsksForKey11OnlyWhileTwoDriversOfOneCellCountFit)
{
    auto ask = [](const Bytes& bytes) {
        LineObserver observer;
        observer.Feed(bytes.data(), static_cast<int>(bytes.size()));
        // An empty text means there is nothing to ask yet, or nothing left to ask.
        return FinderReport::AskNow("COM3", DisplayIdentifier::Identify(observer.Evidence()));
    };
    // Both ska40drv and sru40drv have 40 cells, and a key from 11 up would leave only ska40drv.
    EXPECT_EQ(ask(UserPresses(*FindModel("sru40drv"))),
              "COM3: 40 cells. If the display has keys 11 to 16 after its ten braille keys, press one of them now.");
    EXPECT_EQ(ask(UserPresses(*FindModel("ska40drv"), true)), ""); // settled by key 11
    EXPECT_EQ(ask(UserPresses(*FindModel("sru64drv"))), "");       // one driver
    EXPECT_EQ(ask(BrailleKey(1)), "");                             // no cell count yet
    EXPECT_EQ(ask({}), "");
}

TEST(FinderReport, SaysWhatIsMissingInsteadOfGuessing)
{
    // The settled column tells whether the verdict may name a driver. No row leaves a pair with a
    // known cell count, since the question for a pair contains the searched words "the driver is"
    // as well.
    struct Case {
        const char* name;
        Bytes bytes;
        const char* says;
        bool settled;
    } cases[] = {
        {"nothing", {}, "COM3: no display answered.", false},
        {"no routing key", BrailleKey(1), "no cursor-routing key was pressed, so the cell count is not known.", false},
        {"not the rightmost", RoutingKey(20),
         "the highest routing key pressed was cell 20, and no driver has that "
         "many cells. Press the rightmost routing key",
         false},
        // The cell count alone settles 18 cells; the missing dot key is still said.
        {"no dot key", RoutingKey(18), "no dot key of the braille keyboard was pressed.", true},
        {"modules not told", displaysim::ModularDisplay(64).RoutingBlocks(3),
         "The display did not answer the question for its modules.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = VerdictFor(c.bytes);
        ExpectPlainSentences(lines);
        EXPECT_TRUE(Contains(lines, c.says)) << Text(lines);
        // Checked in both directions: a gap in what was pressed must not lead to a named driver,
        // and 18 cells, which only smo18drv has, must not be held back by the missing dot key.
        EXPECT_EQ(Contains(lines, "the driver is"), c.settled) << Text(lines);
    }
}

TEST(FinderReport, PortLinesAndInstructionsAreSentences)
{
    // The state is not set before the first line is checked, so a new entry counts as free.
    PortEntry port;
    port.name = "COM5";
    port.friendlyName = "USB Serial Port (COM5)";
    EXPECT_EQ(FinderReport::PortLine(port), "COM5, USB Serial Port (COM5), free.");
    port.state = PortEntry::State::InUse;
    EXPECT_EQ(FinderReport::PortLine(port), "COM5, USB Serial Port (COM5), in use by another program, perhaps the "
                                            "screen reader.");
    // Without a friendly name its part is left out together with its comma.
    port.friendlyName.clear();
    port.state = PortEntry::State::Missing;
    EXPECT_EQ(FinderReport::PortLine(port), "COM5, not there now.");
    ExpectPlainSentences(FinderReport::Instructions({"COM1", "COM3", "COM4"}, 30, true));
    // The first instruction line names the ports, with a comma before the "and" when there are
    // three, and the listening time in seconds.
    EXPECT_EQ(FinderReport::Instructions({"COM1", "COM3", "COM4"}, 30, false).front(),
              "Listening on COM1, COM3, and COM4 for 30 seconds.");
    // The fixed texts have to meet the same rules for speech output as the verdicts.
    ExpectPlainSentences(FinderReport::HowToListen());
    ExpectPlainSentences(FinderReport::NoPorts());
}

} // namespace
