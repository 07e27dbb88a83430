// The merge properties (support/MergeProperties.h) on files shaped by the fuzzer's input:
// its bytes make every choice of the file shapes.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

#include "FileShapes.h"
#include "MergeProperties.h"

namespace {

class FuzzChooser : public Chooser {
public:
    explicit FuzzChooser(FuzzedDataProvider& input) : Input(input) {}
    unsigned Below(unsigned n) override { return n <= 1 ? 0 : Input.ConsumeIntegralInRange<unsigned>(0, n - 1); }

private:
    FuzzedDataProvider& Input;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    FuzzChooser choices(input);
    std::string failure;
    switch (choices.Below(3)) {
    case 0:
        failure = properties::StandardMerge(choices);
        break;
    case 1:
        failure = properties::ClassTableMerge(choices);
        break;
    default:
        failure = properties::SettingsMerge(choices);
        break;
    }
    if (failure.empty()) return 0;
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::abort();
}
