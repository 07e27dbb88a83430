// The merge properties (support/MergeProperties.h) on seeded random files: the same
// seeds every run, so a failure names the seed that shows it.

#include <gtest/gtest.h>

#include "FileShapes.h"
#include "MergeProperties.h"

namespace {

void ForSeeds(uint32_t count, std::string (*property)(Chooser&))
{
    for (uint32_t seed = 1; seed <= count; ++seed) {
        SeededChooser choices(seed);
        const std::string failure = property(choices);
        ASSERT_EQ(failure, "") << "seed " << seed;
    }
}

TEST(Properties, StandardMerge)
{
    ForSeeds(600, properties::StandardMerge);
}

TEST(Properties, ClassTableMerge)
{
    ForSeeds(400, properties::ClassTableMerge);
}

TEST(Properties, SettingsMerge)
{
    ForSeeds(400, properties::SettingsMerge);
}

TEST(Properties, InterruptedRuns)
{
    ForSeeds(40, properties::InterruptedRuns);
}

} // namespace
