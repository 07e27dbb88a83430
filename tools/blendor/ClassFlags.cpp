/*
 * Holds the fixed table that ties each class flag's name to its bit mask, and finds a row by a
 * linear scan. Flag lists elsewhere are indexed by position in this table, so a new row also needs
 * kCount raised, and moving a row moves its line in the output.
 */
#include "ClassFlags.h"

#include "TextTools.h"

// clang-format off
const ClassFlag ClassFlags::kTable[kCount] = {
    {"NoFocusRect", 0x1},
    {"PopupMenuWindow", 0x2},
    {"ComboLBoxWindow", 0x4},
    {"TransparentWindow", 0x8},
    {"ButtonWindow", 0x10},
    {"AlwaysOnTopWindow", 0x20},
    {"WatchWindow2", 0x40},
    {"ComboBoxWindow", 0x80},
    {"EditWindow", 0x100},
    {"NoText", 0x200},
    {"NoGraphic", 0x400},
    {"NoSpace", 0x800},
    {"NoSpaceLine", 0x1000},
    {"MoveCursor", 0x2000},
    {"StatusBar", 0x4000},
    {"ToolBar", 0x1800},
    {"NoSpreadSheet", 0x8000},
    {"ToolTipWindow", 0x10000},
    {"TabControlWindow", 0x20000},
    {"NoUBGraphic", 0x40000},
    {"OfficeMenuBar", 0x80000},
    {"WatchWindow", 0x100000},
    {"OnlyActiveOnTop", 0x200000},
    {"SysHeader", 0x400000},
    {"NoCaret", 0x800000},
    {"RemoveSpace", 0x1000000},
};
// clang-format on

const ClassFlag* ClassFlags::Find(const std::string& name)
{
    for (const ClassFlag& flag : kTable)
        if (TextTools::EqualsNoCase(name, flag.Name)) return &flag;
    // A found pointer leads into the static table, so it stays valid for the whole run.
    return nullptr;
}
