/*
 * Maps module events to key-table indexes and passes each as a press or release to the driver. The
 * event methods differ only in their index range or table; all end in Mark, which drops bits
 * without a key. Routing keys and steps compute their index instead, and a step becomes a full
 * press and release because a movement has no held state.
 */
#include "ModuleKeyTranslator.h"

#include "CBrailleDriver.h"
#include "DriverLog.h"
#include "ModuleTypes.h"

namespace {
constexpr int kNoKey = -1;
constexpr int kRoutingFirst = 129;
constexpr int kHighBitKey = 45;

// Key-table index per index of an event (index 1 first); kNoKey for bits without a key.
constexpr int kKeysA[] = {33, 36, 39, 42, kNoKey, kNoKey, kNoKey, kNoKey};
constexpr int kKeys4193B[] = {71, 73, 72, 74, 76, kNoKey, kNoKey, kNoKey};

// Index of an event counted from a first key-table index: first + index - 1.
int From(int first, int index, int count) { return index >= 1 && index <= count ? first + index - 1 : kNoKey; }

// The array size sets the accepted range, so an index past the table gives kNoKey and is never
// read.
template <int N>
int Lookup(const int (&table)[N], int index)
{
    return index >= 1 && index <= N ? table[index - 1] : kNoKey;
}
}

ModuleKeyTranslator::ModuleKeyTranslator(CBrailleDriver& driver) : driver(driver) {}

void ModuleKeyTranslator::OnKeysA(int index, int released) { Mark(Lookup(kKeysA, index), released != 0); }
void ModuleKeyTranslator::OnKeysB(int index, int released) { Mark(From(1, index, 8), released != 0); }
void ModuleKeyTranslator::OnStatusModuleKey(int index, int released) { Mark(From(61, index, 8), released != 0); }
void ModuleKeyTranslator::OnKeys4191Low(int index, int released) { Mark(From(7, index, 7), released != 0); }
void ModuleKeyTranslator::OnKeys4191Word(int index, int released) { Mark(From(11, index, 16), released != 0); }
void ModuleKeyTranslator::OnKeys4192Low(int index, int released) { Mark(From(65, index, 7), released != 0); }
void ModuleKeyTranslator::OnKeys4193A(int index, int released) { Mark(From(7, index, 8), released != 0); }
void ModuleKeyTranslator::OnKeys4193B(int index, int released) { Mark(Lookup(kKeys4193B, index), released != 0); }
void ModuleKeyTranslator::OnKeys4193C(int index, int released) { Mark(From(65, index, 8), released != 0); }
void ModuleKeyTranslator::OnKeyHigh(int bit7) { Mark(kHighBitKey, bit7 != 0); }

void ModuleKeyTranslator::OnRoutingKey(int index, int pressed)
{
    // Keeps the index within the unsigned char the driver takes: 126 is the last one accepted and
    // gives 255.
    if (index < 0 || index + kRoutingFirst > 0xFF) return;
    Mark(kRoutingFirst + index, pressed != 1);
}

void ModuleKeyTranslator::OnSteps(uint16_t type, int counter, int count)
{
    int base = 0;
    // Each counter has two keys, forward and back, spaced three apart to leave room for the kKeysA
    // indexes between them: counter 2 gives 37 forward and 38 back, and 39 is a kKeysA key.
    if ((type == ModuleTypeIds::kBraille80 || type == ModuleTypeIds::kBraille64) && counter >= 0 && counter <= 3)
        base = 31 + 3 * counter;
    else if ((type == ModuleTypeIds::kCells12 || type == ModuleTypeIds::kKeys4192) && counter == 0)
        base = 43;
    const int key = count > 0 ? base : base + 1;
    // A count of -2 presses and releases the back key twice; a count of 0 does nothing.
    const int steps = count > 0 ? count : -count;
    for (int i = 0; i < steps; ++i) {
        Mark(key, false);
        Mark(key, true);
    }
}

void ModuleKeyTranslator::Mark(int key, bool released)
{
    // Has to precede both the log and the cast, which would turn -1 into key 255, a valid routing
    // key.
    if (key == kNoKey) return;
    if (LogMode) {
        if (released)
            LogMessage("JFW Key %u released", static_cast<unsigned>(key));
        else
            LogMessage("JFW Key %u pressed", static_cast<unsigned>(key));
    }
    if (released)
        driver.ReleaseKey(static_cast<unsigned char>(key));
    else
        driver.PressKey(static_cast<unsigned char>(key));
}
