// Whole key-definition files from arbitrary bytes: the checker never fails and places every
// finding on a line the file has.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "BrailleInputFakes.h"
#include "CheckReport.h"
#include "KeyFileCheck.h"
#include "KeyFileText.h"

// Loads the input as a key-definition file, checks it and reads the printed report back. The
// input's size also picks the layout and the model; std::abort tells the fuzzer that a rule broke.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    MemoryDefinitionFile file(bytes);
    KeyFileText text(bytes);
    CheckReport report("f.kmp", text, [&](const std::string& s) { return file.ReadSection(s.c_str()); });
    FakeKeyboard keyboard;
    CBralInputKeys keys;
    CBralInputKeys::LoadContext context;
    context.keyboardLayout = size % 2 ? kUsLayout : kGermanLayout;
    if (!keys.LoadKeyDefinitions(file, keyboard, report, context)) std::abort();
    // Sizes divisible by 3 are checked without a known model.
    const ModelInfo* model = size % 3 == 0 ? nullptr : &kModels[size % kModelCount];
    KeyFileCheck(text, file, keys, report, model).Run();
    std::ostringstream out;
    report.Print(out);
    std::size_t lines = 1;
    for (char c : bytes) lines += c == '\n';
    std::istringstream printed(out.str());
    for (std::string line; std::getline(printed, line);) {
        if (line.rfind("f.kmp", 0) != 0) std::abort();
        // At the string's end [5] reads as a zero, so a bare file name is no overrun.
        if (line[5] == '(' && std::strtoul(line.c_str() + 6, nullptr, 10) > lines) std::abort();
    }
    return 0;
}
