/*
 * Describes in one constant table how the data block of each known module type is laid out;
 * modules and the store for early blocks both walk these rows instead of having code per type.
 */
#include "ModuleTypes.h"

namespace {
using K = ModuleGroupKind;
using E = ModuleEvent;

// Byte 0 holds the flags and groups start at byte 2. The last group ends at the data length:
// routing at 8 with 10 bytes gives 18. Groups may share a flag bit, and no length may exceed
// CPeltoProModule::kMaxDataLength.
constexpr ModuleType kTypes[] = {
    {ModuleTypeIds::kBraille80, 80, 18, -1, 4,
     {{K::Steps, 2, 4, 0, E::Steps, false},
      {K::KeyByte, 6, 1, 1, E::KeysA, false},
      {K::KeyByte, 7, 1, 2, E::KeysB, false},
      {K::Routing, 8, 10, 3, E::Routing, false}}},
    {ModuleTypeIds::kBraille64, 64, 15, -1, 4,
     {{K::Steps, 2, 3, 0, E::Steps, false},
      {K::KeyByte, 5, 1, 1, E::KeysA, false},
      {K::KeyByte, 6, 1, 2, E::KeysB, false},
      {K::Routing, 7, 8, 3, E::Routing, false}}},
    {ModuleTypeIds::kStatus4, 4, 3, 1, 1, {{K::KeyByte, 2, 1, 1, E::StatusModuleKey, false}}},
    {ModuleTypeIds::kCells12, 12, 6, -1, 3,
     {{K::Steps, 2, 1, 0, E::Steps, false},
      {K::KeyByte, 3, 1, 1, E::Keys4191Low, true},
      {K::KeyWord, 4, 2, 1, E::Keys4191Word, false}}},
    {ModuleTypeIds::kKeys4192, 0, 10, -1, 3,
     {{K::Steps, 2, 1, 0, E::Steps, false},
      {K::KeyByte, 3, 1, 1, E::Keys4192Low, true},
      {K::Values, 4, 6, 2, E::Values4192, false}}},
    {ModuleTypeIds::kKeys4193, 0, 9, -1, 4,
     {{K::KeyByte, 2, 1, 1, E::Keys4193A, false},
      {K::KeyByte, 3, 1, 1, E::Keys4193B, false},
      {K::KeyByte, 4, 1, 1, E::Keys4193C, false},
      {K::Values, 5, 4, 2, E::Values4193, false}}},
};
}

const ModuleType* ModuleType::Find(uint16_t type)
{
    for (const ModuleType& row : kTypes)
        if (row.type == type) return &row;
    return nullptr;
}
