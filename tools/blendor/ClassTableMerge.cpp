#include "ClassTableMerge.h"

int ClassTableMerge::Run(const std::string& src, const std::string& dest, bool writeWithIniFunctions)
{
    (void)Context;
    (void)src;
    (void)dest;
    (void)writeWithIniFunctions;
    return 0;
}
