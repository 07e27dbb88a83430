#pragma once
// The table of driver models; each driver DLL is built for one row (DRIVER_MODEL).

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

// Row of a model by name, or null.
inline const ModelInfo* FindModel(const char* name)
{
    for (const ModelInfo& m : kModels)
        if (std::strcmp(m.name, name) == 0) return &m;
    return nullptr;
}

// The row this driver DLL was built for.
const ModelInfo& ThisModel();
