// The model table's rules, checked when the code is compiled: rows the code cannot build a
// driver of are rejected. The table itself passing is checked where it is defined.
#include <gtest/gtest.h>

#include "ModelTable.h"

namespace {

using G = Generation;
using P = DeviceProtocol;
using K = InputKeyRange;

constexpr ModelInfo Row(G generation, P protocol, bool keyboard, K keys, bool listing, int text = 40, int status = 0)
{
    return {"row", text, status, generation, protocol, keyboard, keys, listing};
}

constexpr ModelInfo kModularWithKeyboard[] = {Row(G::Modular, P::Module, true, K::None, false)};
constexpr ModelInfo kModularWithInputKeys[] = {Row(G::Modular, P::Module, false, K::Keys1To10, false)};
constexpr ModelInfo kModularSpeakingSorn[] = {Row(G::Modular, P::Sorn, false, K::None, false)};
constexpr ModelInfo kPollingSpeakingModules[] = {Row(G::Polling, P::Module, false, K::None, false)};
constexpr ModelInfo kListingWithoutKeyboard[] = {Row(G::ReaderThread, P::Sorn, false, K::Keys1To16, true)};
constexpr ModelInfo kNoTextCells[] = {Row(G::Polling, P::Sorn, false, K::Keys1To10, false, 0)};
constexpr ModelInfo kMoreCellsThanTheImage[] = {Row(G::Polling, P::Sorn, false, K::Keys1To10, false, 120, 9)};
constexpr ModelInfo kGenerationNotHandled[] = {Row(static_cast<G>(3), P::Sorn, false, K::Keys1To10, false)};
constexpr ModelInfo kGoodRows[] = {Row(G::ReaderThread, P::Sorn, true, K::Keys1To16, true),
                                   Row(G::Polling, P::Sorn, false, K::Keys1To10, false, 80, 4),
                                   Row(G::Modular, P::Module, false, K::None, false, 64, 4)};

static_assert(!ModelRules::TableFits(kModularWithKeyboard), "a modular row with a braille keyboard");
static_assert(!ModelRules::TableFits(kModularWithInputKeys), "a modular row with braille input keys");
static_assert(!ModelRules::TableFits(kModularSpeakingSorn), "a modular row with the Sorn protocol");
static_assert(!ModelRules::TableFits(kPollingSpeakingModules), "a Sorn generation with the module protocol");
static_assert(!ModelRules::TableFits(kListingWithoutKeyboard), "a key-map listing without a braille keyboard");
static_assert(!ModelRules::TableFits(kNoTextCells), "no text cells");
static_assert(!ModelRules::TableFits(kMoreCellsThanTheImage), "more cells than the image holds");
static_assert(!ModelRules::TableFits(kGenerationNotHandled), "a generation the code does not handle");
static_assert(ModelRules::TableFits(kGoodRows), "rows of every generation that fit");

TEST(ModelRules, AreCheckedWhenTheTableIsCompiled) { SUCCEED() << "the static_asserts above"; }

}
