#pragma once
// Where loading the key-definition file reports: the driver writes its log, the checking
// tool prints each problem with its place in the file.

#include <string>

class DefinitionReport {
public:
    enum class Kind { Error, Warning };

    virtual ~DefinitionReport() = default;

    // False: nobody listens (logging is off), so messages need not be built.
    virtual bool Active() const = 0;
    // Loading has reached entry `index` (from 0) of `section`.
    virtual void AtEntry(const std::string& /*section*/, int /*index*/) {}
    // A plain log line.
    virtual void Note(const std::string& line) = 0;
    // A parse error or warning of the current entry, with its upper-cased key and action lists.
    virtual void Problem(Kind kind, const std::string& message, const std::string& keyList,
                         const std::string& actionList) = 0;
    // An entry without keys or without actions, dropped.
    virtual void InvalidEntry(unsigned keyCount, unsigned actionCount, const std::string& keyList,
                              const std::string& actionList) = 0;
    // Something that silently changes meaning; the driver does not report these.
    virtual void Hint(const std::string& /*message*/) {}
};
