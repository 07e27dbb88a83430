/*
 * Lists the keys that a session can press on a display model, with the key-table index the host is
 * to get for them. The constructor branches on the protocol: a modular display takes its keys from
 * the module types it is made of, another model gets fixed message keys and one routing key per
 * text cell. Both paths fill hostKeys, in which an index stands once, while braille keys, step
 * indexes and module layouts are kept beside it. HasCodeByte then tells whether a byte of a
 * callback word can come from this display.
 */
#include "KeyPool.h"

#include <algorithm>
#include <cstdio>

#include "ModularDisplay.h"

namespace {

std::string Hex4(uint16_t type)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", type);
    return text;
}

DisplayKey Field(uint8_t message, int number, int index)
{
    DisplayKey key;
    key.kind = DisplayKey::Kind::SornField;
    key.message = message;
    key.number = number;
    key.index = index;
    char name[16];
    std::snprintf(name, sizeof name, "%02X/%d", message, number);
    key.name = name;
    return key;
}

DisplayKey ModuleBit(uint16_t type, const char* group, int number, int offset, int bit, int index, bool clear = false)
{
    DisplayKey key;
    key.kind = DisplayKey::Kind::ModuleBit;
    key.module = type;
    key.number = number;
    key.offset = offset;
    key.bit = bit;
    key.pressedWhenClear = clear;
    key.index = index;
    key.name = Hex4(type) + " " + group + std::to_string(number);
    return key;
}

// Data block layouts of the module types and the key-table indexes of their keys.
struct TypeKeys {
    uint16_t type;
    int dataLength;
    uint8_t keyFlags;
    // -1 for a type without step counters.
    int stepOffset;
    int stepCounters;
    int stepBase;
    // A counter has two indexes, stepBase + counter * stepPerCounter and the one above. For 0x4180
    // these are 31 and 32, 34 and 35, 37 and 38, 40 and 41; the gaps 33, 36, 39 and 42 belong to
    // its A keys.
    int stepPerCounter;
};

// The lengths have to cover the offsets used in KeysOf: the 18 bytes of 0x4180 leave ten from
// offset 8 for routing keys, enough for 80 cells, and the 15 of 0x4181 leave eight from offset 7,
// enough for 64.
const TypeKeys kTypes[] = {
    {0x4180, 18, 0x0E, 2, 4, 31, 3}, {0x4181, 15, 0x0E, 2, 3, 31, 3}, {0x4190, 3, 0x02, -1, 0, 0, 0},
    {0x4191, 6, 0x02, 2, 1, 43, 0},  {0x4192, 10, 0x02, 2, 1, 43, 0}, {0x4193, 9, 0x02, -1, 0, 0, 0},
};

// The keys of one module type, in the order of its data block.
std::vector<DisplayKey> KeysOf(uint16_t type, int cells)
{
    std::vector<DisplayKey> keys;
    // The place in the list is the bit, and the key's number is one more. An index of -1 leaves
    // that bit without a key but still counts in the numbering.
    auto byteKeys = [&](const char* group, int offset, const std::vector<int>& indexes) {
        for (std::size_t j = 0; j < indexes.size(); ++j)
            if (indexes[j] >= 0)
                keys.push_back(
                    ModuleBit(type, group, static_cast<int>(j) + 1, offset, static_cast<int>(j), indexes[j]));
    };
    auto routing = [&](int offset) {
        for (int c = 1; c <= cells; ++c) {
            // Eight cells to a byte, lowest bit first: cell 9 is bit 0 of the second routing byte
            // and has index 137.
            DisplayKey key = ModuleBit(type, "route ", c, offset + (c - 1) / 8, (c - 1) % 8, 128 + c);
            keys.push_back(key);
        }
    };
    switch (type) {
    case 0x4180:
    case 0x4181: {
        // The key bytes begin after the step counters: 2 + 4 = 6 for 0x4180 and 2 + 3 = 5 for
        // 0x4181.
        const int a = type == 0x4180 ? 6 : 5;
        byteKeys("A", a, {33, 36, 39, 42});
        byteKeys("B", a + 1, {1, 2, 3, 4, 5, 6, 7, 8});
        routing(a + 2);
        break;
    }
    case 0x4190:
        byteKeys("K", 2, {61, 62, 63, 64, 65, 66, 67, 68});
        break;
    case 0x4191:
        byteKeys("K", 3, {7, 8, 9, 10, 11, 12, 13});
        // Added apart from the list because this bit is clear while the key is pressed, and its
        // index does not continue the row.
        keys.push_back(ModuleBit(type, "K", 8, 3, 7, 45, true));
        // Indexes 11 to 13 are already those of K5 to K7, so AddHostKey does not keep W1 to W3.
        byteKeys("W", 4, {11, 12, 13, 14, 15, 16, 17, 18});
        byteKeys("W", 5, {19, 20, 21, 22, 23, 24, 25, 26});
        break;
    case 0x4192:
        byteKeys("K", 3, {65, 66, 67, 68, 69, 70, 71});
        keys.push_back(ModuleBit(type, "K", 8, 3, 7, 45, true));
        break;
    case 0x4193:
        byteKeys("A", 2, {7, 8, 9, 10, 11, 12, 13, 14});
        byteKeys("B", 3, {71, 73, 72, 74, 76, -1, -1, -1});
        // C7 and C8 repeat the indexes 71 and 72 of B1 and B3 and are not kept either.
        byteKeys("C", 4, {65, 66, 67, 68, 69, 70, 71, 72});
        break;
    default:
        break;
    }
    return keys;
}

} // namespace

KeyPool::KeyPool(const ModelInfo& model, bool brailleKeyboard)
{
    if (model.protocol == DeviceProtocol::Module)
        AddModules(model);
    else
        AddSorn(model, brailleKeyboard);
}

void KeyPool::AddHostKey(DisplayKey key)
{
    // The first key with an index wins, so the order of the calls decides which of several keys
    // stands for it.
    for (const DisplayKey& k : hostKeys)
        if (k.index == key.index) return;
    hostKeys.push_back(std::move(key));
}

void KeyPool::AddSorn(const ModelInfo& model, bool brailleKeyboard)
{
    for (int k = 1; k <= 8; ++k) AddHostKey(Field(0x24, k, k));
    for (int k = 1; k <= 10; ++k) AddHostKey(Field(0x2C, k, 40 + k));
    // 0x33 keys 1 to 10 are 31 to 40; with definitions loaded, 1 to 8 type instead.
    for (int k = 1; k <= 10; ++k) {
        if (brailleKeyboard && k <= 8) {
            DisplayKey key = Field(0x33, k, 0);
            key.kind = DisplayKey::Kind::Braille;
            key.name = "B" + std::to_string(k);
            // Braille keys all have index 0, so they must not go through AddHostKey, which would
            // keep just the first.
            brailleKeys.push_back(key);
        } else {
            AddHostKey(Field(0x33, k, 30 + k));
        }
    }
    routingCells = model.textCells;
    for (int c = 1; c <= model.textCells; ++c) {
        DisplayKey key;
        key.kind = DisplayKey::Kind::SornRouting;
        key.number = c;
        key.index = 128 + c;
        key.name = "route " + std::to_string(c);
        AddHostKey(key);
    }
}

void KeyPool::AddModules(const ModelInfo& model)
{
    routingCells = model.textCells;
    const displaysim::ModularDisplay display(model.textCells);
    for (const displaysim::DisplayModule& m : display.Modules()) {
        // A module whose type is not in the table adds no keys and no layout.
        for (const TypeKeys& t : kTypes) {
            if (t.type != m.type) continue;
            ModuleLayout layout{t.type,           t.dataLength,
                                t.keyFlags,       t.stepOffset,
                                t.stepCounters,   t.stepBase,
                                t.stepPerCounter, std::vector<uint8_t>(static_cast<std::size_t>(t.dataLength), 0)};
            for (DisplayKey& key : KeysOf(t.type, m.cells)) {
                // The idle block is what the module sends with no key down, so a key that is
                // pressed when clear has its bit set there: byte 3 is 0x80 for 0x4191. This is
                // done for a key that AddHostKey then drops, too, or it would look pressed.
                if (key.pressedWhenClear)
                    layout.idle[static_cast<std::size_t>(key.offset)] |= static_cast<uint8_t>(1u << key.bit);
                AddHostKey(std::move(key));
            }
            for (int counter = 0; counter < t.stepCounters; ++counter) {
                // Step indexes are kept apart from hostKeys, as they come from a counter and not
                // from a key bit.
                stepIndexes.push_back(t.stepBase + counter * t.stepPerCounter);
                stepIndexes.push_back(t.stepBase + counter * t.stepPerCounter + 1);
            }
            modules.push_back(std::move(layout));
        }
    }
}

const ModuleLayout* KeyPool::Layout(uint16_t type) const
{
    for (const ModuleLayout& m : modules)
        if (m.type == type) return &m;
    return nullptr;
}

bool KeyPool::HasCodeByte(uint8_t code) const
{
    // Must stay the same mapping as CodeByte in ChordCode.cpp, or its check would refuse lines
    // that its own Line builds. Braille keys are left out of the search because they type instead
    // of reaching the callback.
    auto codeOf = [](int k) { return k <= 128 ? k : (k <= 228 ? 0x81 : 0x82); };
    for (const DisplayKey& key : hostKeys)
        if (codeOf(key.index) == code) return true;
    for (int k : stepIndexes)
        if (codeOf(k) == code) return true;
    return false;
}
