/*
 * Collects the colour pairs of a class and joins the data of one class into another. Colours are
 * first given by number, then CountGiven fixes how many pairs count, and from then on Add appends
 * behind them. That order matters: Add does not set the given marks, so a later CountGiven would
 * drop the added pairs again.
 */
#include "ClassRecord.h"

#include "TextTools.h"

void ColourPairs::GiveForeground(unsigned number, uint32_t colour)
{
    if (number >= kMax) return;
    Fore[number] = colour;
    ForeGiven[number] = true;
}

void ColourPairs::GiveBackground(unsigned number, uint32_t colour)
{
    if (number >= kMax) return;
    Back[number] = colour;
    BackGiven[number] = true;
}

void ColourPairs::CountGiven()
{
    // With both colours for numbers 0, 1 and 3, the count is 2, and the next Add overwrites slot
    // 2.
    Valid = 0;
    while (Valid < kMax && ForeGiven[Valid] && BackGiven[Valid]) ++Valid;
}

void ColourPairs::Add(uint32_t foreground, uint32_t background)
{
    for (unsigned i = 0; i < Valid; ++i)
        if (Fore[i] == foreground && Back[i] == background) return;
    if (Valid >= kMax) return;
    Fore[Valid] = foreground;
    Back[Valid] = background;
    ++Valid;
}

int ClassRecord::Specificity() const
{
    if (Name.empty()) return 0;
    if (Second.empty()) return 1;
    return Third.empty() ? 2 : 3;
}

namespace {
bool TextsAgree(const std::string& a, const std::string& b)
{
    return a.empty() || b.empty() || TextTools::EqualsNoCase(a, b);
}
} // namespace

bool ClassRecord::CorrespondsTo(const ClassRecord& other) const
{
    return Specificity() == other.Specificity() && TextsAgree(Name, other.Name) && TextsAgree(Second, other.Second) &&
           TextsAgree(Third, other.Third);
}

void ClassRecord::MergeDataFrom(const ClassRecord& source)
{
    Flags |= source.Flags;
    for (unsigned i = 0; i < source.Colours.Count(); ++i)
        Colours.Add(source.Colours.Foreground(i), source.Colours.Background(i));
    for (unsigned i = 0; i < source.Marks.Count(); ++i)
        Marks.Add(source.Marks.Foreground(i), source.Marks.Background(i));
    if (source.CursorX != 0) CursorX = source.CursorX;
    // An offset of 0 in the source means none, so a merge cannot reset an offset to 0.
    if (source.CursorY != 0) CursorY = source.CursorY;
}
