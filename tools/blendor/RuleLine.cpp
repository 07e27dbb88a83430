/*
 * Turns a line of text into a RuleLine in one pass: comment off, split at the first '=', range
 * read on the left, command on the right. The first check that fails sets Result and returns, so
 * fields filled by later steps keep their defaults.
 */
#include "RuleLine.h"

#include "TextTools.h"

using namespace TextTools;

RuleLine RuleLine::Parse(const std::string& line)
{
    RuleLine rule;
    rule.Text = CutComment(line);
    size_t equals = rule.Text.find('=');
    if (equals == std::string::npos) {
        rule.Result = IsBlankOnly(rule.Text) ? Blank : MissingOperator;
        return rule;
    }
    std::string range = TrimRightBlanks(rule.Text.substr(0, equals));
    rule.Command = UpperAscii(TrimLeftBlanks(rule.Text.substr(equals + 1)));

    size_t open = range.find('[');
    size_t close = open == std::string::npos ? std::string::npos : range.find(']', open + 1);
    if (close == std::string::npos) {
        rule.Result = MissingBracket;
        return rule;
    }
    rule.Scope.SectionName = range.substr(open + 1, close - open - 1);
    // "[Fonts].Size" gives section "Fonts" and key "Size"; a dot inside the brackets stays in the
    // section name.
    size_t dot = range.find('.', close + 1);
    if (dot != std::string::npos) {
        rule.Scope.Kind = ScopeKind::Entry;
        rule.Scope.KeyName = range.substr(dot + 1);
    } else {
        rule.Scope.Kind = rule.Scope.SectionName.empty() ? ScopeKind::WholeFile : ScopeKind::Section;
    }

    // Only the start is compared, so "ADDED" counts as ADD.
    if (rule.Command.compare(0, 7, "REPLACE") == 0) {
        rule.Action = RuleCommand::Replace;
    } else if (rule.Command.compare(0, 3, "ADD") == 0) {
        rule.Action = RuleCommand::Add;
    } else if (rule.Command.compare(0, 6, "DELETE") == 0) {
        rule.Action = RuleCommand::Delete;
    } else {
        rule.Result = UnknownCommand;
        return rule;
    }
    rule.Result = Ok;
    return rule;
}
