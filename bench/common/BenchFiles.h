#pragma once
// Files and commands of the benchmarks that run a program end to end.

#include <chrono>
#include <string>

double SecondsSince(std::chrono::steady_clock::time_point since);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// Runs a shell command and returns its time in seconds; a failure is reported on stderr.
double RunTimed(const std::string& command);
