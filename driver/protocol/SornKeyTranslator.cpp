#include "SornKeyTranslator.h"

#include "CBralInputKeys.h"
#include "CBrailleDriver.h"
#include "DriverLog.h"

namespace {
// Key-table index per message key index; entry 0 is never sent by the parser.
constexpr unsigned char kKeys24[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr unsigned char kKeys28[] = {0, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50};  // 0x28 and 0x2C
constexpr unsigned char kKeys34[] = {0, 61, 63, 62, 64, 65};                      // 2 and 3 crossed
constexpr unsigned char kKeys2B[] = {0, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,  // 0x2B and 0x33
                                     0, 0, 41, 42, 43, 44};

template <int N>
constexpr SornKeyTranslator::KeyTable Table(const unsigned char (&entries)[N], int size = N)
{
    return {entries, size};
}

// The braille input keys a model takes: a prefix of the full table.
constexpr struct {
    InputKeyRange range;
    SornKeyTranslator::KeyTable table;
} kInputKeyTables[] = {
    {InputKeyRange::Keys1To16, Table(kKeys2B)},
    {InputKeyRange::Keys1To10, Table(kKeys2B, 11)},
    {InputKeyRange::None, Table(kKeys2B, 0)},
};

constexpr int kLastTypingKey = 12;
constexpr int kRoutingFirst = 129;
constexpr int kRoutingLast = 228;
}

SornKeyTranslator::SornKeyTranslator(CBrailleDriver& driver, CBralInputKeys* keyboard, InputKeyRange inputKeys)
    : driver(driver), keyboard(keyboard), inputKeyTable(Table(kKeys2B, 0))
{
    for (const auto& row : kInputKeyTables)
        if (row.range == inputKeys) inputKeyTable = row.table;
    // Message key indexes 1 to 12 are the braille keyboard's dot and space keys: what they
    // type stays out of the log. 13 to 16 are the display's own keys again (41 to 44).
    for (int index = 1; index < inputKeyTable.size && index <= kLastTypingKey; ++index)
        driver.LogMask().Hide(inputKeyTable.entries[index]);
}

void SornKeyTranslator::OnKey24(int16_t index, uint16_t flag) { Translate(Table(kKeys24), index, flag); }
void SornKeyTranslator::OnKey28(int16_t index, uint16_t flag) { Translate(Table(kKeys28), index, flag); }
void SornKeyTranslator::OnKey34(int16_t index, uint16_t flag) { Translate(Table(kKeys34), index, flag); }

void SornKeyTranslator::OnKey2B(int16_t index, uint16_t flag)
{
    // Only an index that fits the keyboard's byte is offered: a wider one would alias.
    if (keyboard && index >= 0 && index <= 0xFF &&
        keyboard->OnBrailleKey(static_cast<unsigned char>(index), flag != 0 ? 1 : 0))
        return;
    Translate(inputKeyTable, index, flag);
}

void SornKeyTranslator::OnKey22(int16_t index, unsigned char pressed)
{
    // Past index 126 the key-table index would wrap around onto the ordinary keys.
    if (index < 0 || index + kRoutingFirst > 0xFF) return;
    Mark(static_cast<unsigned char>(index + kRoutingFirst), pressed != 1);
}

void SornKeyTranslator::OnMessage27(unsigned char b)
{
    if (b != 0) {
        // A byte past the routing range would press a key that the 0 byte never lets go
        // (or wrap onto an ordinary key): it would join every later chord.
        if (b > kRoutingLast - 128) return;
        driver.PressKey(static_cast<unsigned char>(128 + b));
        return;
    }
    for (int k = kRoutingFirst; k <= kRoutingLast; ++k)
        if (driver.IsKeyPressed(k)) driver.ReleaseKey(static_cast<unsigned char>(k));
}

void SornKeyTranslator::Translate(const KeyTable& table, int16_t index, uint16_t flag)
{
    if (index < 0 || index >= table.size) return;
    Mark(table.entries[index], flag != 0);
}

void SornKeyTranslator::Mark(unsigned char key, bool released)
{
    if (LogMode) LogMessage("%s", driver.LogMask().KeyLine(key, released).c_str());
    if (released)
        driver.ReleaseKey(key);
    else
        driver.PressKey(key);
}
