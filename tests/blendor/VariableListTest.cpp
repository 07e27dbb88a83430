/*
 * Checks how variables are defined and how %NAME% patterns are replaced. Two parsers, one for /D
 * arguments and one for control file lines, split a text into name and value and return false if
 * either is missing. A VariableList takes such pairs through Add, and Substitute works through
 * them in the order they were added. That order decides which definition wins and which patterns
 * inside values are still replaced.
 */
#include <gtest/gtest.h>

#include "VariableList.h"

namespace {

// Blanks go at the start of the argument and after "=", but stay in front of the name and at the
// end of the value. The first "=" splits, so "name=a=b" has the value "a=b".
TEST(VariableList, CommandLineDefinitions)
{
    struct Case {
        const char* argument;
        bool defines;
        const char* name;
        const char* value;
    } cases[] = {
        {"/Dname=value", true, "name", "value"},
        {"/dname=value", true, "name", "value"},
        {"  \t/Dname=value", true, "name", "value"},
        {"/D\"name=value with blanks\"", true, "name", "value with blanks"},
        {"/Dname=  \tvalue ", true, "name", "value "},
        {"/D name=value", true, " name", "value"},
        {"/Dname=a=b", true, "name", "a=b"},
        {"/Dname=", false, "", ""},
        {"/Dname", false, "", ""},
        {"/D=value", false, "", ""},
        {"-Dname=value", false, "", ""},
        {"name=value", false, "", ""},
        {"/D\"", false, "", ""},
    };
    for (const auto& c : cases) {
        std::string name, value;
        ASSERT_EQ(VariableList::ParseArgument(c.argument, name, value), c.defines) << c.argument;
        // A refused text promises nothing about name and value, so they are not compared.
        if (!c.defines) continue;
        EXPECT_EQ(name, c.name) << c.argument;
        EXPECT_EQ(value, c.value) << c.argument;
    }
}

TEST(VariableList, ControlFileDefinitions)
{
    struct Case {
        const char* definition;
        bool defines;
        const char* name;
        const char* value;
    } cases[] = {
        {"name=value", true, "name", "value"},
        {"name \t= \tvalue", true, "name", "value"},
        {" name=value", true, " name", "value"},
        {"name=", false, "", ""},
        {"novalue", false, "", ""},
        {" =value", false, "", ""},
    };
    for (const auto& c : cases) {
        std::string name, value;
        ASSERT_EQ(VariableList::ParseDefinition(c.definition, name, value), c.defines) << c.definition;
        if (!c.defines) continue;
        EXPECT_EQ(name, c.name) << c.definition;
        EXPECT_EQ(value, c.value) << c.definition;
    }
}

TEST(VariableList, Substitution)
{
    VariableList variables;
    variables.Add("DIR", "C:\\x");
    variables.Add("A", "%B%");   // holds a later variable: replaced as well
    variables.Add("B", "%DIR%"); // holds an earlier one: stays
    // Names differ by letter case, so this is a variable of its own, and %Dir% matches neither.
    variables.Add("dir", "lower");
    EXPECT_EQ(variables.Substitute("Src:%DIR%\\a.ini;Dest:%DIR%\\b.ini"), "Src:C:\\x\\a.ini;Dest:C:\\x\\b.ini");
    // DIR finds nothing, A turns the text into %B%, and B turns that into %DIR%. DIR has had its
    // turn by then, so the pattern stays.
    EXPECT_EQ(variables.Substitute("%A%"), "%DIR%");
    EXPECT_EQ(variables.Substitute("%dir%|%Dir%|%NONE%|%DIR"), "lower|%Dir%|%NONE%|%DIR");
}

TEST(VariableList, FirstDefinitionWins)
{
    VariableList variables;
    variables.Add("X", "from command line");
    variables.Add("X", "from control file");
    // The first X has replaced the pattern before the second one is tried.
    EXPECT_EQ(variables.Substitute("%X%"), "from command line");
}

TEST(VariableList, ValueHoldingItsOwnPatternEnds)
{
    VariableList variables;
    variables.Add("X", "<%X%>");
    variables.Add("Y", "Y%"); // after a '%' the value rebuilds the pattern
    // The search goes on behind the inserted value; looking into it again would find %X% without
    // end.
    EXPECT_EQ(variables.Substitute("%X%-%X%"), "<%X%>-<%X%>");
    // The match begins at the second "%". The "%" before it and the value "Y%" form %Y% again,
    // which is not replaced a second time.
    EXPECT_EQ(variables.Substitute("%%Y%"), "%Y%");
}

} // namespace
