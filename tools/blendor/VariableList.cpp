/*
 * Splits definitions into name and value, keeps them as "%name%" patterns and puts the values into
 * text. The two parsers store nothing; a variable exists once Add is called. The order of those
 * calls matters, since Substitute goes through the list once, from front to back.
 * UndefinedReference is meant for the text that comes out of it.
 */
#include "VariableList.h"

#include "TextTools.h"

using namespace TextTools;

bool VariableList::ParseArgument(const std::string& argument, std::string& name, std::string& value)
{
    std::string text = TrimLeftBlanks(argument);
    if (!StartsWithNoCase(text, "/D")) return false;
    text.erase(0, 2);
    if (!text.empty() && text[0] == '"') text.erase(0, 1);
    // The size test keeps a text that is a single quote from becoming empty here.
    if (text.size() > 1 && text.back() == '"') text.pop_back();
    // The first '=' divides, so a value may hold more of them: "A=b=c" gives "A" and "b=c".
    size_t equals = text.find('=');
    if (equals == std::string::npos) return false;
    name = text.substr(0, equals);
    value = TrimLeftBlanks(text.substr(equals + 1));
    return !name.empty() && !value.empty();
}

bool VariableList::ParseDefinition(const std::string& definition, std::string& name, std::string& value)
{
    size_t equals = definition.find('=');
    if (equals == std::string::npos) return false;
    name = TrimRightBlanks(definition.substr(0, equals));
    value = TrimLeftBlanks(definition.substr(equals + 1));
    return !name.empty() && !value.empty();
}

void VariableList::Add(const std::string& name, const std::string& value)
{
    Variables.push_back(Variable{"%" + name + "%", value});
}

std::optional<std::string> VariableList::Substitute(const std::string& text) const
{
    std::string result = text;
    // If A stands for "%B%" and B comes later in the list, "%A%" ends as B's value; with B before
    // A, "%B%" stays in the text.
    for (const Variable& variable : Variables) {
        size_t from = 0;
        for (;;) {
            size_t found = result.find(variable.Pattern, from);
            if (found == std::string::npos) break;
            result.replace(found, variable.Pattern.size(), variable.Value);
            if (result.size() > kSubstitutedLimit) return std::nullopt;
            from = found + variable.Value.size();
        }
    }
    return result;
}

std::string VariableList::UndefinedReference(const std::string& text) const
{
    size_t open = text.find('%');
    while (open != std::string::npos) {
        const size_t close = text.find('%', open + 1);
        if (close == std::string::npos) break;
        const std::string pattern = text.substr(open, close - open + 1);
        bool defined = pattern.size() == 2 || pattern.find_first_of("\\/;:") != std::string::npos;
        for (const Variable& variable : Variables) defined = defined || variable.Pattern == pattern;
        if (!defined) return pattern;
        // In "a%b;%X%" the pattern "%b;%" is passed over for its ';', and its closing sign then
        // opens "%X%".
        open = close; // the closing sign may open the next reference
    }
    return std::string();
}
