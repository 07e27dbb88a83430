#pragma once
// The table of driver models; each driver DLL is built for one row (DRIVER_MODEL).

#include <cstddef>
#include <cstring>

enum class Generation { ReaderThread, Polling, Modular };
enum class DeviceProtocol { Sorn, Module };
// Which message key indexes of the braille input key messages 0x2B and 0x33 a model takes.
enum class InputKeyRange { Keys1To16, Keys1To10, None };

struct ModelInfo {
    const char* name;
    int textCells;
    int statusCells;
    Generation generation;
    DeviceProtocol protocol;
    bool brailleKeyboard;
    InputKeyRange inputKeys;
    bool writesKeyMapListing;
};

inline constexpr ModelInfo kModels[] = {
#define MODEL_ROW(name, text, status, gen, proto, kbd, keys, listing) \
    {#name, text, status, Generation::gen, DeviceProtocol::proto, kbd, InputKeyRange::keys, listing},
#include "ModelTable.def"
#undef MODEL_ROW
};

inline constexpr int kModelCount = sizeof(kModels) / sizeof(kModels[0]);

// What a row must be for the code to build a driver of it; the table is checked below, so an
// inconsistent row does not compile.
namespace ModelRules {
// Every generation the driver handles. No default: a generation added without a case here
// does not compile (the driver is built with switch warnings as errors).
constexpr bool Handled(Generation generation)
{
    switch (generation) {
    case Generation::ReaderThread:
    case Generation::Polling:
    case Generation::Modular:
        return true;
    }
    return false;
}
// The modular displays speak the module protocol and have neither a braille keyboard nor the
// braille input keys of the other protocol; the others speak the Sorn protocol.
constexpr bool ProtocolFits(const ModelInfo& m)
{
    const bool modular = m.generation == Generation::Modular;
    return modular == (m.protocol == DeviceProtocol::Module) &&
           (!modular || (!m.brailleKeyboard && m.inputKeys == InputKeyRange::None));
}
// Only a braille keyboard has a key map to list.
constexpr bool ListingFits(const ModelInfo& m) { return !m.writesKeyMapListing || m.brailleKeyboard; }
// The cell image holds 128 cells, status cells first; a driver has text cells.
constexpr bool CellsFit(const ModelInfo& m)
{
    return m.textCells > 0 && m.statusCells >= 0 && m.textCells + m.statusCells <= 128;
}
constexpr bool RowFits(const ModelInfo& m) { return Handled(m.generation) && ProtocolFits(m) && ListingFits(m) && CellsFit(m); }

template <std::size_t N>
constexpr bool TableFits(const ModelInfo (&rows)[N])
{
    for (const ModelInfo& m : rows)
        if (!RowFits(m)) return false;
    return true;
}
}

static_assert(ModelRules::TableFits(kModels),
              "a row of ModelTable.def does not fit the code: a generation it does not handle, a modular row "
              "with a braille keyboard or the Sorn protocol, a key-map listing without a braille keyboard, "
              "or cell counts the image cannot hold");

// Row of a model by name, or null.
inline const ModelInfo* FindModel(const char* name)
{
    for (const ModelInfo& m : kModels)
        if (std::strcmp(m.name, name) == 0) return &m;
    return nullptr;
}

// The row this driver DLL was built for.
const ModelInfo& ThisModel();
