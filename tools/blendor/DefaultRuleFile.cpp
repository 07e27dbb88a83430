/*
 * Builds the built-in rule text and puts it on disk where none exists yet. The UTF-8 lines are
 * joined, converted in one go and handed to FileWriter as finished bytes. Apart from comments and
 * blank lines they hold one rule, which adds missing elements across the complete file.
 */
#include "DefaultRuleFile.h"

#include "Codepage.h"
#include "FileWriter.h"

namespace {
const char* const kLines[] = {
    "#==============================================================================",
    "# Standard-Regeldatei für das Programm Blendor.exe",
    "#",
    "# Die Regeldateien können Anweisungszeilen und Kommentare enthalten",
    "#",
    "# Eine Anweisung besteht aus einem Bereich und einem darauf anzuwendenden Kommando",
    "# Syntax : <Bereich>=<Anweisung>",
    "#",
    "# Der Bereich kann die komplette Datei, eine Sektion oder einen einzelnen Eintrag",
    "# umfassen. Beispiele für Bereiche:",
    "#",
    "# []  =  komplette Datei",
    "# [386enh] = Sektion 386enh",
    "# [386enh].pagefile = Eintrag pagefile, Sektion 386enh",
    "# ",
    "# Folgende Anweisungen sind möglich:",
    "#",
    "# add          alle undefinierten Elemente des Bereichs zur Zieldatei hinzufügen, die ",
    "#              noch nicht vorhanden sind (schon definierte Einträge werden nicht verändert)",
    "#",
    "# replace      alle Elemente des Bereichs in Zieldatei ersetzen, sofern in Quelldatei",
    "#              vorhanden",
    "#",
    "# delete       Bereich komplett aus Zieldatei löschen",
    "#",
    "# ",
    "# Kommentare sind mit einem Doppelkreuz gekennzeichnet und können sowohl komplette",
    "# Zeilen als auch das Ende von Zeilen umfassen",
    "#==============================================================================",
    "",
    "# in kompletter Datei nicht vorhandene Elemente hinzufügen",
    "[] = add",
    "",
};
constexpr unsigned kLineCount = sizeof(kLines) / sizeof(kLines[0]);
// Write returns this count, blank and comment lines included, so adding or removing a line means
// changing the number here.
static_assert(kLineCount == 33, "the default rule file has 33 lines");
} // namespace

std::string DefaultRuleFile::Contents()
{
    std::string text;
    for (const char* line : kLines) {
        text += line;
        text += "\r\n";
    }
    // Each umlaut shrinks from two bytes to one, so "für" goes from four bytes to three.
    return Codepage::ToAnsi1252(text);
}

unsigned DefaultRuleFile::Write(FileSystem& files, const std::string& programDirectory)
{
    // The result is ignored: without the folder the write below fails and 0 is returned.
    files.MakeDirectory(programDirectory);
    // Joined without a separator, so programDirectory must already end in one.
    const std::string path = programDirectory + kName;
    if (files.FileExists(path)) return 0;
    // Written whole or not at all: a cut rule file would be read as the rules of every merge.
    return FileWriter(files).Write(path, Contents(), false).Written() ? kLineCount : 0;
}
