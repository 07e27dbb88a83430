/*
 * Finds the table row for DRIVER_MODEL while compiling, so a wrong name stops the build.
 */
#include "ModelTable.h"

#ifndef DRIVER_MODEL
#error "DRIVER_MODEL must name a row of ModelTable.def"
#endif
// Two steps are needed because # does not expand its operand; one alone would give the text
// "DRIVER_MODEL".
#define MODEL_STRINGIFY2(x) #x
#define MODEL_STRINGIFY(x) MODEL_STRINGIFY2(x)

namespace {
constexpr bool SameName(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) { ++a; ++b; }
    return *a == *b;
}
constexpr int IndexOf(const char* name)
{
    for (int i = 0; i < kModelCount; ++i)
        if (SameName(kModels[i].name, name)) return i;
    return -1;
}
constexpr int kThisModel = IndexOf(MODEL_STRINGIFY(DRIVER_MODEL));
static_assert(kThisModel >= 0, "DRIVER_MODEL is not a row of ModelTable.def");
}

const ModelInfo& ThisModel() { return kModels[kThisModel]; }
