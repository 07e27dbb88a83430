#pragma once
// One line of a rule file: "<range>=<command>", the range being "[]" (the whole file),
// "[section]" or "[section].key"; text after '#' is a comment.

#include <string>

enum class RuleCommand { Replace, Add, Delete };

enum class ScopeKind { WholeFile = 1, Section = 2, Entry = 3 };

struct RuleScope {
    ScopeKind Kind = ScopeKind::WholeFile;
    std::string SectionName;
    std::string KeyName;
};

class RuleLine {
public:
    enum Status { Ok, Blank, MissingOperator, MissingBracket, UnknownCommand };

    Status Result = Blank;
    std::string Text;    // the line without its comment, as shown in error messages
    std::string Command; // the command in capitals, as shown for an unknown one
    RuleScope Scope;
    RuleCommand Action = RuleCommand::Add;

    static RuleLine Parse(const std::string& line);
};
