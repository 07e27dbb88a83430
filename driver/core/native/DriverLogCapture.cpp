#include "DriverLogCapture.h"

#include "DriverLog.h"

namespace DriverLogCapture {
std::vector<std::string>& Messages()
{
    static std::vector<std::string> messages;
    return messages;
}
}

void DriverLog::WriteMessage(const char* message)
{
    if (LogMode == 1 || LogMode == 2) DriverLogCapture::Messages().emplace_back(message);
}

void ReadLogSetting() {}
