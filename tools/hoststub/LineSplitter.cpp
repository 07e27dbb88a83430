/*
 * Keeps unfinished text in partial_ between Feed calls, so a line, or its "\r\n", may arrive in
 * pieces; Finish hands over the rest.
 */
#include "LineSplitter.h"

void LineSplitter::Feed(const char* data, size_t size, std::vector<std::string>& lines)
{
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\n') {
            partial_ += data[i];
            continue;
        }
        if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
        lines.push_back(std::move(partial_));
        // A moved-from string has unspecified content, so it is emptied explicitly.
        partial_.clear();
    }
}

bool LineSplitter::Finish(std::string& line)
{
    if (partial_.empty()) return false;
    if (partial_.back() == '\r') partial_.pop_back();
    line = std::move(partial_);
    partial_.clear();
    return true;
}
