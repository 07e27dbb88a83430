#pragma once
// Text variables: "%name%" in a merge line is replaced by the value. Command-line
// definitions come first, so they win over the control file's.

#include <optional>
#include <string>
#include <vector>

struct Variable {
    std::string Pattern; // "%" + name + "%"
    std::string Value;
};

class VariableList {
public:
    // A "/D<name>=<value>" argument (leading blanks allowed, letter case of "/D" ignored,
    // surrounding quotes dropped). False when it defines nothing.
    static bool ParseArgument(const std::string& argument, std::string& name, std::string& value);
    // One "name=value" string of the [VARIABLES] section. False when it defines nothing.
    static bool ParseDefinition(const std::string& definition, std::string& name, std::string& value);

    void Add(const std::string& name, const std::string& value);
    size_t Count() const { return Variables.size(); }

    // A line that grows past this while variables are replaced is not used: values that
    // refer to each other can double it again and again.
    static constexpr size_t kSubstitutedLimit = 32768;

    // Each variable in list order replaces every occurrence of its pattern. The search goes
    // on after the inserted value, so a value that holds its own pattern cannot loop; the
    // patterns of later variables in a value are still replaced. (An occurrence that an
    // inserted value forms together with the text before it is not looked for again.)
    // Nothing when the line would grow past kSubstitutedLimit.
    std::optional<std::string> Substitute(const std::string& text) const;

    // The first "%name%" in a substituted line that names no variable, or an empty text.
    // A name holds no '%', path separator, ';' or ':', so "100%" or "%" in a path is none.
    std::string UndefinedReference(const std::string& text) const;

private:
    std::vector<Variable> Variables;
};
