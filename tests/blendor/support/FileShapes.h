#pragma once
// Random files of the shapes users have: INI files, window-class tables and settings
// indexes with or without a byte-order mark, CR LF, LF, CR or mixed line ends, brackets in
// values and comments, empty values, keys without '=', duplicate keys and sections, long
// lines, Windows-1252 text, no final line end; INI, rule and control files also in UTF-8
// with or without a mark and in UTF-16, now and then with a character Windows-1252 lacks.
// Names come from small pools in varying letter case, some with blanks around them, so
// that two files share sections, keys and classes.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Where the choices come from: a seeded generator or a fuzzer's input.
class Chooser {
public:
    virtual ~Chooser() = default;
    // A number below n (0 when n is 0 or 1).
    virtual unsigned Below(unsigned n) = 0;
    bool Chance(unsigned percent) { return Below(100) < percent; }
    template <typename T, size_t N> const T& Pick(const T (&items)[N]) { return items[Below(N)]; }
};

class SeededChooser : public Chooser {
public:
    explicit SeededChooser(uint32_t seed) : Engine(seed) {}
    unsigned Below(unsigned n) override
    {
        return n <= 1 ? 0 : std::uniform_int_distribution<unsigned>(0, n - 1)(Engine);
    }

private:
    std::mt19937 Engine;
};

namespace shapes {

// A name of the pool in one of its spellings.
std::string SectionName(Chooser& c);
std::string KeyName(Chooser& c);

// A whole INI file (may be empty).
std::string Ini(Chooser& c);
// A rule file holding the one rule line.
std::string RuleFile(Chooser& c, const std::string& rule);
// A control file holding the one section with its one line (ASCII), in Windows-1252, UTF-8
// with its mark or UTF-16, its lines ended by CR LF, LF or CR.
std::string ControlFile(Chooser& c, const std::string& section, const std::string& line);

// A window-class table. With oddities, it may lack its "[CLASSID]" section.
std::string ClassTable(Chooser& c, bool oddities);

// A settings index; ids receives the keys of its entries that have two texts.
std::string Index(Chooser& c, std::vector<uint32_t>& ids);

} // namespace shapes
