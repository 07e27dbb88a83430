// A log a user sends holds nothing they read or typed. Every model, with and without key
// definitions, types random text on the braille keyboard and shows random text; then the
// whole log (diagnostic lines and byte lines) is searched for that text in every form it could
// take there: the characters, the cells' dot patterns, the chords' dot patterns, the key-table
// numbers of the dot keys and the code words the host received. The search is this test's own
// reading of the log, built from what the display and the host saw, not from the driver's
// masking. With "BrlDrvByteLog=2" (every byte) it must find the text, which shows the search
// works; at every other level it must find nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "ByteLog.h"
#include "ByteLogRecorder.h"
#include "DriverLog.h"
#include "DriverLogCapture.h"
#include "SessionRig.h"

namespace {

using Group = SimulatedDisplay::Group;

// Six-dot braille of the letters a to z, dot n in bit n - 1.
constexpr uint8_t kLetterDots[26] = {0x01, 0x03, 0x09, 0x19, 0x11, 0x0B, 0x1B, 0x13, 0x0A, 0x1A, 0x05, 0x07, 0x0D,
                                     0x1D, 0x15, 0x0F, 0x1F, 0x17, 0x0E, 0x1E, 0x25, 0x27, 0x3A, 0x2D, 0x3D, 0x35};

// Braille keys 1 to 8 are dots 1 to 8, and each letter types itself.
std::string LetterDefinitions()
{
    std::string text = "[Main]\r\nAutoDetectLanguage=0\r\nDefaultLanguage=x\r\n[VkeyMapping]\r\n";
    for (int n = 1; n <= 8; ++n) text += std::to_string(n) + "=B" + std::to_string(n) + "\r\n";
    text += "[KeyDefine.global]\r\n";
    for (int letter = 0; letter < 26; ++letter) {
        std::string keys;
        for (int dot = 0; dot < 8; ++dot)
            if (kLetterDots[letter] & (1 << dot)) keys += (keys.empty() ? "B" : "&B") + std::to_string(dot + 1);
        char action[16];
        std::snprintf(action, sizeof action, "UC_0x%04X", 'a' + letter);
        text += keys + "=" + action + "\r\n";
    }
    return text;
}

std::string RandomLetters(std::mt19937& random, std::size_t n)
{
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('a' + random() % 26);
    return text;
}

std::string Hex(uint32_t value, bool twoDigits = true)
{
    char text[16];
    std::snprintf(text, sizeof text, twoDigits ? "%02X" : "%X", value);
    return text;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// What the session put on the display and typed, in the forms a log could hold it.
struct Secret {
    std::string typed, shown;
    std::vector<uint8_t> cells;         // the shown text's cells
    std::vector<uint8_t> chords;        // each typed letter's dots (braille keys 1 to 8)
    std::vector<int> keyNumbers;        // key-table numbers of the dot keys, in the order pressed
    std::vector<uint32_t> codeWords;    // what the host received for the typed chords
};

// Whether the pattern occurs in order (not necessarily side by side) in the stream.
template <typename T>
bool InOrder(const std::vector<T>& pattern, const std::vector<T>& stream)
{
    if (pattern.empty()) return false;
    std::size_t at = 0;
    for (const T& item : stream)
        if (at < pattern.size() && item == pattern[at]) ++at;
    return at == pattern.size();
}

// The forms of the secret found in the log.
std::vector<std::string> FormsFound(const std::vector<std::string>& log, const Secret& secret)
{
    std::string all;
    for (const std::string& line : log) all += line + "\n";
    const std::string lower = Lower(all);
    std::vector<std::string> found;
    if (!secret.typed.empty() && lower.find(secret.typed) != std::string::npos) found.push_back("typed characters");
    if (lower.find(secret.shown) != std::string::npos) found.push_back("shown characters");
    std::string typedCodes, typedCodesSpaced;
    for (char c : secret.typed) {
        typedCodes += Lower(Hex(static_cast<uint8_t>(c)));
        typedCodesSpaced += (typedCodesSpaced.empty() ? "" : " ") + Lower(Hex(static_cast<uint8_t>(c)));
    }
    if (!typedCodes.empty() &&
        (lower.find(typedCodes) != std::string::npos || lower.find(typedCodesSpaced) != std::string::npos))
        found.push_back("typed character codes");

    // The cells as hex bytes, side by side, with or without spaces; on the line a 1B is doubled.
    std::string cells, cellsSpaced;
    for (uint8_t cell : secret.cells) {
        cells += Lower(Hex(cell));
        for (int n = cell == 0x1B ? 2 : 1; n > 0; --n)
            cellsSpaced += (cellsSpaced.empty() ? "" : " ") + Lower(Hex(cell));
    }
    if (lower.find(cells) != std::string::npos || lower.find(cellsSpaced) != std::string::npos)
        found.push_back("shown dot patterns");

    // Every hex token of the log in order; a chord's dots show as the token after its message
    // identifier 2B (the display sends the keys held after each change).
    std::vector<std::string> tokens;
    static const std::regex token(R"([0-9a-f]{2}|--)");
    for (std::sregex_iterator it(lower.begin(), lower.end(), token), end; it != end; ++it) tokens.push_back(it->str());
    std::vector<std::string> afterIdentifier, chordTokens;
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
        if (tokens[i] == "2b") afterIdentifier.push_back(tokens[i + 1]);
    for (uint8_t chord : secret.chords) chordTokens.push_back(Lower(Hex(chord)));
    if (InOrder(chordTokens, afterIdentifier)) found.push_back("typed dot patterns");

    // Key numbers of the keys pressed and the host's code words, in order.
    std::vector<int> pressed;
    std::vector<std::string> words, wanted;
    static const std::regex keyLine(R"(JFW Key (\d+) pressed)"), resultLine(R"(JFWKEYFUNC Result: (\S+))");
    for (const std::string& line : log) {
        std::smatch m;
        if (std::regex_search(line, m, keyLine)) pressed.push_back(std::stoi(m[1]));
        if (std::regex_search(line, m, resultLine)) words.push_back(Lower(m[1]));
    }
    if (InOrder(secret.keyNumbers, pressed)) found.push_back("dot key numbers");
    for (uint32_t word : secret.codeWords) wanted.push_back(Lower(Hex(word & 0x7FFFFFFF, false)));
    if (InOrder(wanted, words)) found.push_back("chord code words");
    return found;
}

// One session of a model at one log level: random text shown, then typed; the secret and the log.
Secret RunSession(const char* model, bool definitions, int byteLog, uint64_t seed, std::vector<std::string>& log)
{
    std::mt19937 random(static_cast<uint32_t>(seed));
    SessionRig rig(model, definitions ? LetterDefinitions() : "", seed);
    ByteLogRecorder recorder(rig.model.protocol == DeviceProtocol::Module ? ByteLogMask::Protocol::Module
                                                                         : ByteLogMask::Protocol::Key);
    recorder.Start(byteLog, 0, UINT64_MAX);
    const int savedByteLog = ByteLogMode;
    ByteLogMode = byteLog;
    DriverLogCapture::ByteLogInUse() = &recorder;

    Secret secret;
    secret.shown = RandomLetters(random, std::min<std::size_t>(10, static_cast<std::size_t>(rig.model.textCells)));
    for (char c : secret.shown) secret.cells.push_back(kLetterDots[c - 'a']);
    const bool brailleKeys = rig.model.inputKeys != InputKeyRange::None;
    if (brailleKeys) secret.typed = RandomLetters(random, 10);

    rig.Run([&] {
        rig.Init();
        rig.PumpUntil([&] { return rig.display.PortOpen(); });
        rig.Show(secret.cells);
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.display.Text() == rig.Text(secret.cells); })) << model;
        for (char c : secret.typed) {
            const uint8_t dots = kLetterDots[c - 'a'];
            secret.chords.push_back(dots);
            std::vector<int> order;
            for (int dot = 1; dot <= 8; ++dot)
                if (dots & (1 << (dot - 1))) order.push_back(dot);
            std::shuffle(order.begin(), order.end(), random);
            for (int dot : order) {
                rig.display.Press({Group::Braille2B, dot});
                secret.keyNumbers.push_back(30 + dot);
                rig.Pump(SessionRig::kTimerMs);
            }
            std::shuffle(order.begin(), order.end(), random);
            for (int dot : order) {
                rig.display.Release({Group::Braille2B, dot});
                rig.Pump(SessionRig::kTimerMs);
            }
        }
        rig.Pump(100);
        rig.driver.BrlTerminate();
    });
    for (const SessionRig::Key& key : rig.keys) secret.codeWords.push_back(key.code);

    DriverLogCapture::ByteLogInUse() = nullptr;
    ByteLogMode = savedByteLog;
    log = DriverLogCapture::Messages();
    return secret;
}

TEST(LogPrivacy, NothingReadOrTypedIsInTheLogBelowEveryByte)
{
    // Each model types and shows its own text: one seed a model keeps the test quick.
    uint64_t seed = 0;
    for (const ModelInfo& model : kModels) {
        ++seed;
        for (bool definitions : {false, true}) {
            for (int byteLog : {0, 1, 2}) {
                SCOPED_TRACE(std::string(model.name) + (definitions ? " with" : " without") +
                             " key definitions, BrlDrvByteLog=" + std::to_string(byteLog) + ", seed " +
                             std::to_string(seed));
                std::vector<std::string> log;
                const Secret secret = RunSession(model.name, definitions, byteLog, seed, log);
                const std::vector<std::string> found = FormsFound(log, secret);
                std::string lines;
                for (const std::string& line : log) lines += line + "\n";
                if (byteLog != 2) {
                    EXPECT_EQ(found, std::vector<std::string>{}) << lines;
                    continue;
                }
                // Every byte: the search finds what the line carried.
                const bool typesToHost = !definitions || !model.brailleKeyboard;
                std::vector<std::string> expected{"shown dot patterns"};
                if (!secret.typed.empty()) {
                    expected.push_back("typed dot patterns");
                    if (typesToHost) expected.insert(expected.end(), {"dot key numbers", "chord code words"});
                }
                for (const std::string& form : expected)
                    EXPECT_NE(std::find(found.begin(), found.end(), form), found.end()) << form << "\n" << lines;
            }
        }
    }
}

}
