/*
 * Breaks a profile section into key and value pairs in one forward pass, with the trimming it
 * needs.
 */
#include "ProfileSection.h"

namespace ProfileSection {

std::string Trim(const std::string& text, char blank)
{
    // Text of nothing but blanks has no first position; returning early keeps npos out of the
    // substr arithmetic.
    std::size_t first = text.find_first_not_of(blank);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

std::string TrimSpacesThenTabs(const std::string& text) { return Trim(Trim(text, ' '), '\t'); }

std::vector<ProfileEntry> Split(const std::string& text)
{
    std::vector<ProfileEntry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        if (end == start) break;  // the empty entry ends the section
        std::string entry = text.substr(start, end - start);
        start = end + 1;
        std::size_t comment = entry.find(';');
        if (comment != std::string::npos) entry.erase(comment);
        // The comment is cut before "=" is sought, so "A ;x=1" gives the key "A ", its blank kept,
        // and no value.
        std::size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            entries.push_back({entry, ""});
        } else {
            entries.push_back({Trim(entry.substr(0, equals), ' '), Trim(entry.substr(equals + 1), ' ')});
        }
    }
    return entries;
}

}
