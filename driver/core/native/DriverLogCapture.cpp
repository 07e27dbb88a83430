/*
 * Log messages collect in one list in memory, and byte traffic becomes text lines through the
 * recorder that is set, if there is one.
 */
#include "DriverLogCapture.h"

#include "ByteLog.h"
#include "ByteLogRecorder.h"
#include "DriverLog.h"

namespace DriverLogCapture {
std::vector<std::string>& Messages()
{
    static std::vector<std::string> messages;
    return messages;
}

ByteLogRecorder*& ByteLogInUse()
{
    static ByteLogRecorder* recorder = nullptr;
    return recorder;
}
}

void ByteLog::Record(Direction direction, const uint8_t* bytes, std::size_t count)
{
    ByteLogRecorder* recorder = DriverLogCapture::ByteLogInUse();
    if (!LogMode || !ByteLogMode || !bytes || !recorder) return;
    // Counts records instead of time, 1 for the first, so the output does not depend on a clock.
    static uint32_t tick = 0;
    for (const std::string& line : recorder->Record(direction, ++tick, bytes, count)) LogMessage("%s", line.c_str());
}

void DriverLog::WriteMessage(const char* message)
{
    if (LogMode == 1 || LogMode == 2) DriverLogCapture::Messages().emplace_back(message);
}

void ReadLogSetting() {}
