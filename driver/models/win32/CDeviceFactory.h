#pragma once
// Creates the device of the model's generation. The driver opens it with Init.

#include "ModelTable.h"

class CBrailleDevice;
class CBrailleDriver;

class CDeviceFactory {
public:
    // A new, unopened device; null for a generation whose device this build lacks.
    static CBrailleDevice* Create(CBrailleDriver& driver, const ModelInfo& model);
};
