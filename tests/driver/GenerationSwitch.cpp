// Compiled by the test driver_generation_switch with the driver's switch warnings as errors:
// with ALL_CASES it compiles, without it the switch misses a generation and must not compile.
#include "ModelTable.h"

int PortKind(Generation generation)
{
    switch (generation) {
    case Generation::ReaderThread:
        return 1;
    case Generation::Polling:
        return 2;
#ifdef ALL_CASES
    case Generation::Modular:
        return 3;
#endif
    }
    return 0;
}
