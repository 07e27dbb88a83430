#pragma once
// Native builds keep every driver log message in memory so that tests can read them.

#include <string>
#include <vector>

namespace DriverLogCapture {
std::vector<std::string>& Messages();
}
