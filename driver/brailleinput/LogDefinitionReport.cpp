/*
 * Turns the diagnostics of reading key definitions into LogMessage calls, handing the caller's
 * text over as %s arguments so that a percent sign in a definition is printed and not taken for a
 * format directive.
 */
#include "LogDefinitionReport.h"

#include "DriverLog.h"

bool LogDefinitionReport::Active() const { return LogMode != 0; }

void LogDefinitionReport::Note(const std::string& line) { LogMessage("%s", line.c_str()); }

void LogDefinitionReport::Problem(Kind kind, const std::string& message, const std::string& keyList,
                                  const std::string& actionList)
{
    // Kind::Error alone gets the "!!!!" prefix; whatever else comes in is logged as a warning.
    LogMessage("%s%s", kind == Kind::Error ? "!!!! BRL_INPKEY Parse Error " : "BRL_INPKEY Parse Warning ",
               message.c_str());
    LogMessage("KeyList: %s ActionTable: %s ", keyList.c_str(), actionList.c_str());
}

void LogDefinitionReport::InvalidEntry(unsigned keyCount, unsigned actionCount, const std::string& keyList,
                                       const std::string& actionList)
{
    LogMessage("!!! invalid key or targetlist. %u keys, %u targetactions", keyCount, actionCount);
    LogMessage("KeyList[%s],ActionTable[%s]", keyList.c_str(), actionList.c_str());
}
