/*
 * Collects key callbacks, in the order they come, in one shared list.
 */
#include "TestDriver.h"

std::vector<Callback>& Calls()
{
    static std::vector<Callback> calls;
    return calls;
}

int JFW_STDCALL RecordKey(uint32_t code, uint32_t routing)
{
    Calls().push_back({code, routing});
    return 0;
}
