#pragma once
// Native builds keep every driver log message in memory so that tests can read them.

#include <string>
#include <vector>

class ByteLogRecorder;

namespace DriverLogCapture {
std::vector<std::string>& Messages();
// The byte log of the session a test runs, as the Windows build writes it through the log
// (when LogMode and ByteLogMode are on); null: no byte log.
ByteLogRecorder*& ByteLogInUse();
}
