// Any input line: the parser neither crashes nor produces a command that breaks the
// rules the stand-in relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "HostCommandParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string line(reinterpret_cast<const char*>(data), size);
    HostCommand command = HostCommandParser::Parse(line);
    if (command.kind == HostCommandKind::Invalid && command.text.compare(0, 6, "error ") != 0)
        std::abort();
    if (command.nullCells && !command.cells.empty()) std::abort();
    if (command.cells.size() > line.size()) std::abort();
    return 0;
}
