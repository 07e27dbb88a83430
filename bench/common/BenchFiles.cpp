/*
 * Moves whole files in binary mode, so that CRLF line ends survive byte comparisons, and times
 * shell commands by the steady clock.
 */
#include "BenchFiles.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

double SecondsSince(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

double RunTimed(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    // The measured time includes starting the shell.
    int status = std::system(command.c_str());
    double seconds = SecondsSince(start);
    if (status != 0) std::cerr << "  (" << command << " ended with status " << status << ")\n";
    return seconds;
}
