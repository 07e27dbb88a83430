#pragma once
// Properties of whole runs of the tool on random files (FileShapes), checked with the
// tests' own readers (IniModel). Each check generates its inputs from the chooser, runs
// the tool on in-memory files and answers what went wrong, or nothing when the property
// holds. Used by a seeded test and by a fuzzer.

#include <string>

#include "FileShapes.h"

namespace properties {

// A standard merge under one rule ([] add or replace, a section's or an entry's delete, the
// whole file's delete): every destination entry is still there with its value (or the
// source's, after replace), every source entry is there, only what a delete names is
// gone, the destination keeps its byte-order mark and never gets the source's, and a
// second identical merge changes nothing.
std::string StandardMerge(Chooser& c);

// A window-class table merge: every destination class keeps its ID, texts and flags,
// every source class has a class with its texts, no two classes share an ID, a table that
// is not one (or holds an ID beyond 32 bits) is left as it is, the mark stays, and a
// second merge changes nothing.
std::string ClassTableMerge(Chooser& c);

// A program-settings merge: no index entry is written over another program's, no settings
// file is written twice, none that is there without an entry is taken over, every source
// program with a settings file gets an entry, and a second merge adds no program.
std::string SettingsMerge(Chooser& c);

// A run stopped after any single step of writing a file (see MemoryFileSystem), then run
// twice more: a standard merge (its destination sometimes hard-linked), a window-class
// table merge or a program-settings merge. Afterwards every entry (class, settings file's
// entry) the user had before the first run is in the destination, or the last run changed
// no file and its message names a file that holds them all. Each step is stopped in turn.
std::string InterruptedRuns(Chooser& c);

} // namespace properties
