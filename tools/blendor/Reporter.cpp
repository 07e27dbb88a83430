#include "Reporter.h"

#include <cstdarg>

#include "Codepage.h"
#include "TextTools.h"

void Reporter::Log(const char* format, ...)
{
    const std::string ansiFormat = Codepage::ToAnsi1252(format);
    va_list args;
    va_start(args, format);
    std::string text = TextTools::FormatV(ansiFormat.c_str(), args);
    va_end(args);
    if (text.size() > kLogMessageLimit) text.resize(kLogMessageLimit);
    text += "\r\n";
    if (LogFile) LogFile->Write(text);
    Output.ToDebugger(text);
}

void Reporter::Print(const char* format, ...)
{
    const std::string oemFormat = Codepage::ToOem850(format);
    va_list args;
    va_start(args, format);
    std::string text = TextTools::FormatV(oemFormat.c_str(), args);
    va_end(args);
    Output.ToConsole(text);
}

void Reporter::PrintText(const char* utf8Text)
{
    Output.ToConsole(Codepage::ToOem850(utf8Text));
}
