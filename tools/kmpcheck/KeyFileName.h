#pragma once
// The name of a key-definition file as the drivers look for it: a driver reads only its own
// name with the extension .kmp, beside it (ska24drv.kvd reads ska24drv.kmp). Which driver the
// file is checked for, and whether any driver reads a file of its name.

#include <string>

#include "ModelTable.h"

class KeyFileName {
public:
    // path: the file as given; model: the driver named on the command line, or empty.
    KeyFileName(const std::string& path, const std::string& model);

    // The driver the file is checked for: the one named, else the one the file's name begins
    // with; null when neither.
    const ModelInfo* Model() const { return model; }
    // Which driver is assumed and why, for the report.
    std::string Assumed() const;
    // Empty when a driver reads a file of this name; else what is wrong with it.
    std::string Problem() const;

private:
    std::string name; // without its folder
    const ModelInfo* model = nullptr;
    bool named = false; // the model came from the command line
};
