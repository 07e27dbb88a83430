// Every model of the table, as its simulated display answers the keys a user is asked to
// press: identified as its one driver, or a short list of the drivers the line cannot tell
// apart.

#include "DisplayBytes.h"
#include "DisplayIdentifier.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace finder_test;

namespace {

std::string Names(const std::vector<const ModelInfo*>& models)
{
    std::string names;
    for (const ModelInfo* m : models) names += (names.empty() ? "" : " ") + std::string(m->name);
    return names;
}

Identification Identify(const Bytes& bytes)
{
    LineObserver observer;
    observer.Feed(bytes.data(), static_cast<int>(bytes.size()));
    return DisplayIdentifier::Identify(observer.Evidence());
}

struct Expected {
    const char* model;
    const char* candidates; // after the rightmost routing key and dot 1 (modules: after the answer)
    const char* withKey11;  // after key 11 as well (single-unit displays)
};

// The model table's pairs of one cell count: the line tells the protocol and the cells, and
// a key above 10 only the drivers that take input keys 1 to 16.
constexpr Expected kExpected[] = {
    {"ska24drv", "ska24drv sdi24drv", "ska24drv"},
    {"ska32drv", "ska32drv sru32drv", "ska32drv"},
    {"smo18drv", "smo18drv", "smo18drv"},
    {"ste12drv", "ste12drv", "ste12drv"},
    {"ska40drv", "ska40drv sru40drv", "ska40drv"},
    {"sru40drv", "ska40drv sru40drv", "ska40drv"},
    {"sdi24drv", "ska24drv sdi24drv", "ska24drv"},
    {"sru80drv", "sru80drv", "sru80drv"},
    {"sru64drv", "sru64drv", "sru64drv"},
    {"sru32drv", "ska32drv sru32drv", "ska32drv"},
    {"slo64drv", "slo64drv", nullptr},
    {"slo80drv", "slo80drv", nullptr},
};

TEST(DisplayIdentifier, EveryModelIsItsOwnDriverOrAShortListWithIt)
{
    ASSERT_EQ(sizeof kExpected / sizeof kExpected[0], static_cast<std::size_t>(kModelCount));
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.model);
        const ModelInfo& model = *FindModel(e.model);
        Bytes bytes = UserPresses(model);
        if (model.protocol == DeviceProtocol::Module) {
            // Before the answer to the query: a modular display, modules not yet known.
            const Identification before = Identify(bytes);
            EXPECT_TRUE(before.modular);
            EXPECT_TRUE(before.modulesUnknown);
            EXPECT_EQ(Names(before.candidates), "slo64drv slo80drv");
            Append(bytes, ModuleAnswer(model));
        }
        const Identification id = Identify(bytes);
        EXPECT_TRUE(id.answered);
        EXPECT_EQ(id.cells, model.textCells);
        EXPECT_FALSE(id.cellsUnmatched);
        EXPECT_EQ(Names(id.candidates), e.candidates);
        if (e.withKey11 != nullptr) EXPECT_EQ(Names(Identify(UserPresses(model, true)).candidates), e.withKey11);
    }
}

TEST(DisplayIdentifier, WhatTheUserDidNotPressLeavesTheListOpen)
{
    const Identification nothing = Identify({});
    EXPECT_FALSE(nothing.answered);
    EXPECT_TRUE(nothing.candidates.empty());

    // Only a dot key: a single-unit display of any cell count.
    const Identification dotOnly = Identify(BrailleKey(1));
    EXPECT_EQ(dotOnly.cells, 0);
    EXPECT_EQ(Names(dotOnly.candidates), "ska24drv ska32drv smo18drv ste12drv ska40drv sru40drv sdi24drv sru80drv "
                                         "sru64drv sru32drv");

    // A routing key that is not the rightmost: the drivers with more cells, and no count.
    const Identification middle = Identify(RoutingKey(20));
    EXPECT_TRUE(middle.cellsUnmatched);
    EXPECT_EQ(middle.cells, 0);
    EXPECT_EQ(Names(middle.candidates), "ska24drv ska32drv ska40drv sru40drv sdi24drv sru80drv sru64drv sru32drv");

    // Beyond every driver's cells: the list stays whole rather than empty.
    const Identification beyond = Identify(RoutingKey(88));
    EXPECT_TRUE(beyond.cellsUnmatched);
    EXPECT_EQ(beyond.candidates.size(), 10u);

    // A modular display with a braille module of a size no driver has.
    Bytes odd = displaysim::ModularDisplay::InfoBlock(0x4191, 1, 1);
    const Identification small = Identify(odd);
    EXPECT_TRUE(small.modular);
    EXPECT_TRUE(small.cellsUnmatched);
    EXPECT_EQ(Names(small.candidates), "slo64drv slo80drv");
}

// The guide's steps for working it out by hand (generated from the model table by
// scripts/model-table.py) name the same drivers for each cell count as the finder does.
TEST(DisplayIdentifier, TheGuideNamesTheSameDriversForEachCellCount)
{
    std::ifstream file(USER_GUIDE);
    ASSERT_TRUE(file) << USER_GUIDE;
    std::stringstream text;
    text << file.rdbuf();
    // The steps wrap lines; compare with single spaces.
    std::string guide;
    for (char c : text.str()) {
        if (c == '\n') c = ' ';
        if (c == ' ' && !guide.empty() && guide.back() == ' ') continue;
        guide += c;
    }
    for (const ModelInfo& model : kModels) {
        SCOPED_TRACE(model.name);
        Bytes bytes = UserPresses(model);
        if (model.protocol == DeviceProtocol::Module) Append(bytes, ModuleAnswer(model));
        const Identification id = Identify(bytes);
        std::string says = std::to_string(model.textCells) + " cells";
        for (std::size_t i = 0; i < id.candidates.size(); ++i)
            says += std::string(i == 0 ? " `" : " or `") + id.candidates[i]->name + "`";
        EXPECT_NE(guide.find(says), std::string::npos) << "the guide does not say: " << says;
    }
}

} // namespace
