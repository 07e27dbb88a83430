/*
 * Checks how one rule line is parsed: a section in brackets with an optional key, then '=' and a
 * command, with '#' starting a comment. Each line yields a status, and the last test looks at the
 * pieces of text kept for error messages.
 */
#include <gtest/gtest.h>

#include "RuleLine.h"

namespace {

TEST(RuleLine, Parse)
{
    struct Case {
        const char* line;
        // The comment is cut off before anything else is looked at, so "[S]# = add" has lost its
        // '=' and counts as MissingOperator. The closing bracket must follow the opening one,
        // which is why "]S[" is refused.
        RuleLine::Status status;
        ScopeKind kind;
        const char* section;
        // Starts after the first dot behind the bracket and loses its trailing blanks:
        // "[S]ignored.a.b \t=add" gives "a.b". Without a dot, text around the brackets is ignored.
        const char* key;
        // Matched by how the word begins, in any case, so "ADDITIONAL" is Add and "replaceadd" is
        // Replace.
        RuleCommand command;
    } cases[] = {
        {"[] = add", RuleLine::Ok, ScopeKind::WholeFile, "", "", RuleCommand::Add},
        {"[386enh] = Replace", RuleLine::Ok, ScopeKind::Section, "386enh", "", RuleCommand::Replace},
        {"[386enh].pagefile = delete", RuleLine::Ok, ScopeKind::Entry, "386enh", "pagefile", RuleCommand::Delete},
        {"[].key=add", RuleLine::Ok, ScopeKind::Entry, "", "key", RuleCommand::Add},
        {"[S]ignored.a.b \t=add", RuleLine::Ok, ScopeKind::Entry, "S", "a.b", RuleCommand::Add},
        {"x[S]y=add", RuleLine::Ok, ScopeKind::Section, "S", "", RuleCommand::Add},
        {"[]x=ADDITIONAL", RuleLine::Ok, ScopeKind::WholeFile, "", "", RuleCommand::Add},
        {"[S]=\t  deleteall # comment", RuleLine::Ok, ScopeKind::Section, "S", "", RuleCommand::Delete},
        {"[S]=replaceadd", RuleLine::Ok, ScopeKind::Section, "S", "", RuleCommand::Replace},
        {"   ", RuleLine::Blank, ScopeKind::WholeFile, "", "", RuleCommand::Add},
        {"# only a comment = add", RuleLine::Blank, ScopeKind::WholeFile, "", "", RuleCommand::Add},
        {"[S] add", RuleLine::MissingOperator, ScopeKind::WholeFile, "", "", RuleCommand::Add},
        {"[S]# = add", RuleLine::MissingOperator, ScopeKind::WholeFile, "", "", RuleCommand::Add},
        {"S = add", RuleLine::MissingBracket, ScopeKind::WholeFile, "", "", RuleCommand::Add},
        {"]S[ = add", RuleLine::MissingBracket, ScopeKind::WholeFile, "", "", RuleCommand::Add},
        {"[S] = merge", RuleLine::UnknownCommand, ScopeKind::Section, "S", "", RuleCommand::Add},
        {"[S] =", RuleLine::UnknownCommand, ScopeKind::Section, "S", "", RuleCommand::Add},
    };
    for (const Case& c : cases) {
        RuleLine rule = RuleLine::Parse(c.line);
        ASSERT_EQ(rule.Result, c.status) << c.line;
        // Scope and command are compared only for lines that parsed; in the other rows those
        // columns are mere filler.
        if (c.status != RuleLine::Ok) continue;
        EXPECT_EQ(rule.Scope.Kind, c.kind) << c.line;
        EXPECT_EQ(rule.Scope.SectionName, c.section) << c.line;
        EXPECT_EQ(rule.Scope.KeyName, c.key) << c.line;
        EXPECT_EQ(rule.Action, c.command) << c.line;
    }
}

TEST(RuleLine, TextsShownInErrors)
{
    // The text is kept up to the '#', including the blank before it.
    RuleLine missing = RuleLine::Parse("[S] add # why");
    EXPECT_EQ(missing.Text, "[S] add ");
    // The command loses its leading blanks and is turned to upper case, but keeps the trailing
    // blank.
    RuleLine unknown = RuleLine::Parse("[S] =  merge it ");
    EXPECT_EQ(unknown.Command, "MERGE IT ");
}

} // namespace
