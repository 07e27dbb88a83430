/*
 * Holds the tool's messages as printf-style format strings, grouped by the step that reports them.
 * Where a console and a log form exist, they take the same arguments in the same order, so one
 * call such as Report.Error can serve both. Arguments are matched by position at run time: a text
 * and its callers must change together. %#x prints an error code in hexadecimal with its prefix,
 * 80 as 0x50. WriteFailureMessages bundles four texts for one kind of file, which lets
 * MergeContext::WriteWhole report for INI files and class tables alike.
 */
#pragma once
// Every text of the tool, in UTF-8. Console forms (Con*) are shown in code page 850, log
// forms (Log*) and written files in Windows-1252 (see Codepage). Where a message has both
// forms they differ on purpose: the log forms spell umlauts out and drop line breaks.

// The messages of a file that could not be written, by the kind of file.
struct WriteFailureMessages {
    // WriteWhole passes the unsigned code first and the path second to whichever text stands here,
    // so the texts for each kind of file must keep this order.
    const char* ConFailed; // error code, path
    const char* LogFailed;
    // Reads a third argument; used in place of ConFailed it would fetch a value that was not
    // passed.
    const char* ConMoved; // error code, path, where its contents lie now
    const char* LogMoved;
};

namespace Msg {

constexpr const char* RuleLine = "===============================================================================\r\n";

// Usage text, printed in this order after the rule line when no argument is given.
constexpr const char* Usage[] = {
    "Fehlender Aufrufparameter\r\n",
    "Aufruf: Blendor <Steuerdatei> [/D<variable>=<wert>....] [/E]\r\n\r\n",
    "Steuerdatei Sektion [MERGE]:\r\n",
    "Anweisungen zur Zusammenführung einzelner INI-Dateien\r\n",
    "Format : <Zieldatei> <Quelldatei> [<Regeldatei>]\r\n",
    "Fehlt die Angabe Über die Regeldatei, so wird die Datei Blendor.rul benutzt\r\n\r\n",
    "Variablen zur Textersetzung können sowohl als Kommandozeilenparameter\r\n",
    "als auch in der Steuerdatei Sektion [VARIABLES] definiert werden.\r\n",
    "Variablen-Definitionen haben das Format <variable>=<wert>\r\n",
    "Wird eine Variable per Kommandozeilenparameter übergeben, so muß sie\r\n",
    "mit \"/D\" eingeleitet werden. Zudem ist es sinnvoll, den Parameter in\r\n",
    "Anführungszeichen zu setzen, damit eventuelle Leerzeichen berücksichtigt werden.\r\n\r\n",
    "Variablen sind Zeichenketten. Soll eine Variable im Text benutzt werden,so\r\n",
    "ist die Variable durch ein vor- und nachgestelltes Prozentzeichen\r\n",
    "zu kennzeichnen.\r\n\r\n",
    "Mit /E endet Blendor mit Exitcode 1, wenn eine Zeile einen Fehler gemeldet hat,\r\n",
    "sonst mit 0, und schreibt am Ende des Protokolls eine Zusammenfassung.\r\n",
    "===============================================================================\r\n",
};

// With /E, the last line of the log: control lines done, errors, files written.
constexpr const char* LogSummary = "Zusammenfassung: %u Zeilen bearbeitet, %u Fehler, %u Dateien geschrieben";

// Start of a run.
constexpr const char* ConTitle = "Interpreter zum Zusammenführen von INI-Dateien\r\n";
constexpr const char* ConTitleRule =
    "===============================================================================\r\n\r\n";
constexpr const char* ConProgramPath = "Programmpfad : %s\r\n";
constexpr const char* ConControlFile = "Steuer-Datei: %s \r\n\r\n";
constexpr const char* LogExtraArguments = "Zusätzliche Übergabeparameter:";
constexpr const char* ConExtraArguments = "Zusätzliche Übergabeparameter:\r\n";
// The argument has to go in through %s, not as the format itself: a percent sign in it, as in
// /Drate=50%, would be read as the start of a conversion.
constexpr const char* LogArgument = "%s";
constexpr const char* ConArgument = "%s\r\n";

// Variables.
constexpr const char* VariableFromArguments = "Variable <%s> aus Parameterliste gelesen Wert <%s>\r\n";
// Name, then value; the angle brackets make an empty value or blanks at its ends visible, as in
// Wert <>.
constexpr const char* VariableFromControlFile = "Variable <%s> aus Steuerdatei gelesen Wert <%s>\r\n";
constexpr const char* VariablesRead = "%u Variablen eingelesen\r\n";

// Control file.
constexpr const char* ConControlFileError = "! Fehler %#x beim Öffnen der Steuerdatei %s!\r\n";
constexpr const char* LogControlFileError = "! Fehler %#x beim Oeffnen der Steuerdatei %s!";
// The leading CR LF sets the merge off from the log lines before it. The arguments are source,
// destination and rule file, in this order.
constexpr const char* LogStandardMergeWithRule = "\r\nStandardmerge Quelldatei: %s, Zieldatei %s, Regeldatei %s";
constexpr const char* LogStandardMergeDefaultRule = "\r\nStandardmerge Quelldatei: %s, Zieldatei %s, Defaultregel";
constexpr const char* LogClassIniLine = "\r\nClassblendor Zeile %s";
constexpr const char* LogSettingsIniLine = "\r\nSettingmerge Zeile %s";
// Filled by MergeLine::ReportInvalid with 1 or 0 and a text for each side. The line
// "Src:a.ini;Dest:" gives src = (1)<a.ini> dest = (0)<leer>; with no Dest item at all the last
// part is (0)<NULL>.
constexpr const char* LogInvalidLine = "!!! Ungültige Zeile! Status src = (%u)<%s> dest = (%u)<%s>";

// Standard merge.
constexpr const char* LogSkippedOnlyIfExist = "Sourcedatei %s uegergangen wegen Flag %s\r\n";
constexpr const char* ConIniFileError = "! Fehler %#x beim Öffnen der Inidatei %s!\r\n";
constexpr const char* LogIniFileError = "! Fehler %#x beim Oeffnen der Inidatei %s!";
constexpr const char* ConRuleFileError = "! Fehler %#x beim Öffnen der Regeldatei %s!\r\n";
constexpr const char* LogRuleFileError = "! Fehler %#x beim Oeffnen der Regeldatei %s!";

// Rule lines.
constexpr const char* ConRuleLineError = "Fehler in Regeldatei Zeile %u Steuerdatei Zeile %u:\r\n";
// Rule-file line first, control-file line second: both are %u, so a swap would go unnoticed and
// point to the wrong place. The colon leads on to a message with the cause.
constexpr const char* LogRuleLineError = "Fehler in Regeldatei Zeile %u Steuerdatei Zeile %u:";
constexpr const char* ConMissingOperator = "fehlender Operator = \r\n Text: %s\r\n";
// The console form's line break is dropped here so that the message stays on one log line; the
// blanks on both sides of it remain, hence two.
constexpr const char* LogMissingOperator = "fehlender Operator =  Text: %s";
constexpr const char* ConMissingBracket = "Fehlende Klammer bei Bereichsangabe  = \r\n Text: %s\r\n";
constexpr const char* LogMissingBracket = "Fehlende Klammer bei Bereichsangabe  =  Text: %s";
constexpr const char* ConUnknownRule = "Unbekannte Regel (%s)\r\n";
constexpr const char* LogUnknownRule = "Unbekannte Regel (%s)";

// Trace of the rules: control line number, rule line number, section, key.
constexpr const char* TraceAddNoSection = "SD %u RD %u : ADD (keine Sektion) Section: %s Key: %s";
constexpr const char* TraceReplaced = "SD %u RD %u : Replace ersetzt Eintrag Section: %s Key: %s";
constexpr const char* TraceReplaceNoSection = "SD %u RD %u : Replace ohne Sektiosnahmen Section: %s Key: %s";
constexpr const char* TraceInserted = "SD %u RD %u : Eintrag eingefügt Section: %s Key: %s";
constexpr const char* TraceDeleteSection = "SD %u RD %u : Delete Section %s Key %s";

// Program-settings merge.
constexpr const char* LogSettingsReadDestination = "Einlesen der Zieldatei <%s>";
constexpr const char* ConSettingsDestinationError = "! Fehler %#x beim Öffnen der Settings.ini %s!\r\n";
constexpr const char* LogSettingsDestinationError = "! Fehler %#x beim Oeffnen der Settings.ini %s!\r\n";
constexpr const char* LogSettingsReadSource = "Einlesen und Mergen der Quelldatei<%s>";
constexpr const char* ConSettingsSourceError = "Fehler %#x beim Öffnen der Settings.ini %s!\r\n";
constexpr const char* LogSettingsSourceError = "Fehler %#x beim Oeffnen der Settings.ini %s!";
constexpr const char* LogSettingsMerging = "Abarbeiten der referenzierten Dateien mit Standard-Merge-Funktionen";

// Our own, in the style of the ones above: a destination that cannot be written is said
// so, and a path that would not fit the system's limit is never cut and used.
constexpr const char* ConIniWriteError = "! Fehler %#x beim Schreiben der Inidatei %s!\r\n";
constexpr const char* LogIniWriteError = "! Fehler %#x beim Schreiben der Inidatei %s!";
// Names the new place last, since that file is then the one holding the contents the user needs.
constexpr const char* ConIniWriteMoved =
    "! Fehler %#x beim Schreiben der Inidatei %s, ihr Inhalt liegt jetzt in %s!\r\n";
constexpr const char* LogIniWriteMoved = "! Fehler %#x beim Schreiben der Inidatei %s, ihr Inhalt liegt jetzt in %s!";
// Backup first, then the file left alone. There is no error code, since the backup found is the
// whole reason for stopping.
constexpr const char* ConBackupInTheWay =
    "! Sicherung %s einer früheren Ausführung gefunden, %s bleibt unverändert!\r\n";
constexpr const char* LogBackupInTheWay =
    "! Sicherung %s einer frueheren Ausfuehrung gefunden, %s bleibt unveraendert!";
// What a run cut short left beside a file, put right before the file is read.
constexpr const char* ConRestoredFromBackup =
    "Zieldatei %s aus der Sicherung %s einer abgebrochenen Ausführung wiederhergestellt\r\n";
// File first, backup second, the reverse of the backup texts above; both are %s, so the compiler
// cannot notice a swap.
constexpr const char* LogRestoredFromBackup =
    "Zieldatei %s aus der Sicherung %s einer abgebrochenen Ausfuehrung wiederhergestellt";
// Has a log form only: the temporary file never holds anything the file needs, so the user has
// nothing to do.
constexpr const char* LogTemporaryRemoved = "Temporaere Datei %s einer abgebrochenen Ausfuehrung geloescht";
// Code, file, backup. The backup's path must be shown, as the user is asked to copy that file into
// place by hand.
constexpr const char* ConRestoreFailed = "! Fehler %#x beim Wiederherstellen der Zieldatei %s: ihr Inhalt liegt in %s, "
                                         "bitte diese Datei an ihre Stelle kopieren!\r\n";
constexpr const char* LogRestoreFailed = "! Fehler %#x beim Wiederherstellen der Zieldatei %s: ihr Inhalt liegt in %s, "
                                         "bitte diese Datei an ihre Stelle kopieren!";
constexpr const char* ConDestinationKept = "! Zieldatei %s nicht als Text gelesen, sie bleibt unverändert!\r\n";
constexpr const char* LogDestinationKept = "! Zieldatei %s nicht als Text gelesen, sie bleibt unveraendert!";
constexpr const char* ConSourceNotText = "! Quelldatei %s nicht als Text gelesen, Zieldatei %s bleibt unverändert!\r\n";
constexpr const char* LogSourceNotText = "! Quelldatei %s nicht als Text gelesen, Zieldatei %s bleibt unveraendert!";
constexpr const char* LogSettingsFileSkipped = "ID %u uebersprungen: %s besteht ohne Eintrag in %s";
// The first three arguments rebuild the entry as it would stand in the index: 7, a and b give
// 7=a,b. The index file and the settings file follow.
constexpr const char* ConIndexEntryNotWritten =
    "! Eintrag %u=%s,%s nicht in %s geschrieben, Einstellungsdatei %s nicht zusammengeführt!\r\n";
constexpr const char* LogIndexEntryNotWritten =
    "! Eintrag %u=%s,%s nicht in %s geschrieben, Einstellungsdatei %s nicht zusammengefuehrt!";
// The blank before the closing quote of the first part is needed: the parts are joined as they
// stand and would otherwise give "nichterlaubt".
constexpr const char* ConSettingsWildcard = "! Platzhalter in Settingmerge-Zeile (Steuerdatei Zeile %u) nicht "
                                            "erlaubt: Src %s, Dest %s, nichts zusammengeführt!\r\n";
constexpr const char* LogSettingsWildcard = "! Platzhalter in Settingmerge-Zeile (Steuerdatei Zeile %u) nicht "
                                            "erlaubt: Src %s, Dest %s, nichts zusammengefuehrt!";
constexpr const char* ConNoNewId = "! Keine neue ID mehr frei für %s,%s in %s!\r\n";
constexpr const char* LogNoNewId = "! Keine neue ID mehr frei fuer %s,%s in %s!";
// The limit comes first, the control-file line second; both are %u.
constexpr const char* ConLineTooLong =
    "! Zeile nach Variablenersetzung zu lang (mehr als %u Zeichen) in Steuerdatei Zeile %u!\r\n";
constexpr const char* LogLineTooLong =
    "! Zeile nach Variablenersetzung zu lang (mehr als %u Zeichen) in Steuerdatei Zeile %u!";
// Length, limit and line number are read as unsigned int, so MergeContext::RejectLongPath converts
// its sizes before the call; on a 64-bit build a size_t could be misread.
constexpr const char* ConPathTooLong = "! Pfad zu lang (%u Zeichen, höchstens %u) in Steuerdatei Zeile %u: %s!\r\n";
constexpr const char* LogPathTooLong = "! Pfad zu lang (%u Zeichen, hoechstens %u) in Steuerdatei Zeile %u: %s!";
constexpr const char* ConUndefinedVariable = "! Undefinierte Variable %s in Steuerdatei Zeile %u: %s!\r\n";
constexpr const char* LogUndefinedVariable = "! Undefinierte Variable %s in Steuerdatei Zeile %u: %s!";
constexpr const char* ConNoMergeLine = "! Keine Zeile zum Zusammenführen in Steuerdatei %s!\r\n";
constexpr const char* LogNoMergeLine = "! Keine Zeile zum Zusammenfuehren in Steuerdatei %s!";
constexpr const char* ConCharacterNotAnsi =
    "! Zeichen ohne Platz in Windows-1252 in Steuerdatei Zeile %u, Zeile übergangen: %s!\r\n";
constexpr const char* LogCharacterNotAnsi =
    "! Zeichen ohne Platz in Windows-1252 in Steuerdatei Zeile %u, Zeile uebergangen: %s!";
// The source comes first; the closing words "sie bleibt unverändert" speak of the destination.
constexpr const char* ConEncodingsDiffer =
    "! Quelldatei %s enthält Zeichen ohne Platz in der Kodierung der Zieldatei %s, sie bleibt unverändert!\r\n";
constexpr const char* LogEncodingsDiffer =
    "! Quelldatei %s enthaelt Zeichen ohne Platz in der Kodierung der Zieldatei %s, sie bleibt unveraendert!";

// Window-class tables. A table that cannot be read is said on the console only.
constexpr const char* ConClassFileError = "! Fehler %#x beim Öffnen der Class.ini %s\r\n!\r\n";
constexpr const char* ConClassWriteError = "! Fehler %#x beim Schreiben der Class.ini %s!\r\n";
constexpr const char* LogClassWriteError = "! Fehler %#x beim Schreiben der Class.ini %s!";
constexpr const char* ConClassWriteMoved =
    "! Fehler %#x beim Schreiben der Class.ini %s, ihr Inhalt liegt jetzt in %s!\r\n";
constexpr const char* LogClassWriteMoved =
    "! Fehler %#x beim Schreiben der Class.ini %s, ihr Inhalt liegt jetzt in %s!";
constexpr const char* ConNoClassIdSection = "! Zieldatei %s ohne Sektion [CLASSID], sie bleibt unverändert!\r\n";
constexpr const char* LogNoClassIdSection = "! Zieldatei %s ohne Sektion [CLASSID], sie bleibt unveraendert!";
// The ID is passed as text, since a number too large to hold could not be shown by %u. Here the
// whole file stays as it was, whereas a source ID of this kind costs only its line.
constexpr const char* ConDestinationIdTooLarge =
    "! Klassen-ID zu groß in Zieldatei %s: %s, sie bleibt unverändert!\r\n";
constexpr const char* LogDestinationIdTooLarge = "! Klassen-ID zu gross in Zieldatei %s: %s, sie bleibt unveraendert!";
constexpr const char* ConSourceIdTooLarge = "! Klassen-ID zu groß in Quelldatei %s: %s, Zeile übergangen!\r\n";
constexpr const char* LogSourceIdTooLarge = "! Klassen-ID zu gross in Quelldatei %s: %s, Zeile uebergangen!";
constexpr const char* ConBeyondMaxClassId = "! Neue Klassen-ID %u für Klasse %s in %s liegt über MAXCLASSID %u!\r\n";
constexpr const char* LogBeyondMaxClassId = "! Neue Klassen-ID %u fuer Klasse %s in %s liegt ueber MAXCLASSID %u!";
// File, then class, the opposite of the texts above; both are %s.
constexpr const char* ConNoFreeClassId = "! Keine freie Klassen-ID in %s für Klasse %s!\r\n";
constexpr const char* LogNoFreeClassId = "! Keine freie Klassen-ID in %s fuer Klasse %s!";

// What could not be written, by the kind of file.
constexpr WriteFailureMessages IniWriteFailure = {ConIniWriteError, LogIniWriteError, ConIniWriteMoved,
                                                  LogIniWriteMoved};
// Filled by position and all of one type: a swapped pair would compile, but send a console text to
// the log, or use a text with three arguments where two are passed.
constexpr WriteFailureMessages ClassWriteFailure = {ConClassWriteError, LogClassWriteError, ConClassWriteMoved,
                                                    LogClassWriteMoved};

} // namespace Msg
