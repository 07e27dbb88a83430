#pragma once
// Cuts a byte stream into lines; "\n" and "\r\n" both end a line.

#include <cstddef>
#include <string>
#include <vector>

class LineSplitter {
public:
    // Appends every line completed by these bytes to `lines`.
    void Feed(const char* data, size_t size, std::vector<std::string>& lines);

    // At the end of the stream: the unterminated last line, if there is one.
    bool Finish(std::string& line);

private:
    std::string partial_;
};
