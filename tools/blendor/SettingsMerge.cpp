#include "SettingsMerge.h"

int SettingsMerge::Run(const std::string& src, const std::string& dest)
{
    (void)Context;
    (void)src;
    (void)dest;
    return 0;
}
