#pragma once
// The driver's report of loading the key-definition file: its diagnostic log.

#include "DefinitionReport.h"

class LogDefinitionReport : public DefinitionReport {
public:
    bool Active() const override;
    void Note(const std::string& line) override;
    void Problem(Kind kind, const std::string& message, const std::string& keyList,
                 const std::string& actionList) override;
    void InvalidEntry(unsigned keyCount, unsigned actionCount, const std::string& keyList,
                      const std::string& actionList) override;
};
