// What the stand-in says when a driver does not load or its port does not open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostVerdict.h"

namespace {

// The first bytes of a Windows program of the given machine type.
std::vector<unsigned char> Program(uint16_t machine, uint32_t peAt = 0x80)
{
    // Only the fields that tell the bits are filled in. The zeros left after P and E complete the
    // four-byte signature.
    std::vector<unsigned char> bytes(0x200, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // The offset of the PE header is stored at 0x3C with its low byte first: 0x80 becomes 80 00 00
    // 00 and 0x1000 becomes 00 10 00 00.
    for (int i = 0; i < 4; ++i) bytes[0x3C + i] = static_cast<unsigned char>(peAt >> (8 * i));
    // Four bytes of signature and two of machine type must fit. At 0x1FC they would end at 514,
    // past the 512 bytes, so nothing is written there while the offset still points to it.
    if (peAt + 6 <= bytes.size()) {
        bytes[peAt] = 'P';
        bytes[peAt + 1] = 'E';
        bytes[peAt + 4] = static_cast<unsigned char>(machine);
        bytes[peAt + 5] = static_cast<unsigned char>(machine >> 8);
    }
    return bytes;
}

TEST(HostVerdict, ProgramBitsFromTheHeader)
{
    // 0 stands for whatever is neither a 32-bit nor a 64-bit program of the two known machine
    // types. The last rows have offsets or lengths that would lead a reader without bounds checks
    // past the buffer.
    struct Row {
        const char* what;
        std::vector<unsigned char> bytes;
        int bits;
    } rows[] = {
        {"32-bit", Program(0x014C), 32},
        {"64-bit", Program(0x8664), 64},
        {"another machine", Program(0xAA64), 0},
        {"header past the bytes read", Program(0x014C, 0x1000), 0},
        {"header offset at the very end", Program(0x014C, 0x1FC), 0},
        {"text file", std::vector<unsigned char>(0x100, 'a'), 0},
        {"too short", {'M', 'Z'}, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(HostVerdict::ProgramBits(row.bytes.data(), row.bytes.size()), row.bits) << row.what;
    EXPECT_EQ(HostVerdict::ProgramBits(nullptr, 0), 0);
}

TEST(HostVerdict, LoadFailuresSayWhatTheyMean)
{
    struct Row {
        uint32_t error;
        // The bits of hoststub.exe and of the driver file, the latter 0 when they could not be
        // told. For error 193 this picks the line: 64 and 32 name the other build, 32 and 0 call
        // the file damaged or wrong.
        int own, file;
        std::string line;
    } rows[] = {
        {193, 64, 32,
         "load failed 193: this is the 32-bit build of the driver and hoststub.exe is 64-bit: take both from the "
         "same package, the one of the screen reader's bits"},
        {193, 32, 64,
         "load failed 193: this is the 64-bit build of the driver and hoststub.exe is 32-bit: take both from the "
         "same package, the one of the screen reader's bits"},
        {193, 32, 0, "load failed 193: not a 32-bit Windows DLL (a damaged or wrong file)"},
        {126, 64, 0, "load failed 126: no such file: check the folder and the name (Windows may hide the extension .kvd)"},
        {127, 64, 64, "load failed 127: not a braille display driver (an export is missing)"},
        {5, 64, 0, "load failed 5: access denied: the file may be blocked or not readable for this user"},
        {1455, 64, 0, "load failed 1455: The paging file is too small"},
    };
    // Every row passes the same system text, but only 1455 may show it; the codes with an
    // explanation of their own must ignore it.
    for (const Row& row : rows)
        EXPECT_EQ(HostVerdict::LoadFailed(row.error, row.own, row.file, "The paging file is too small"), row.line);
    // Without a system text, an error that has no explanation still gives a complete line.
    EXPECT_EQ(HostVerdict::LoadFailed(87, 64, 0), "load failed 87: the system gave no reason");
}

TEST(HostVerdict, PortNameAsTheDriversTakeIt)
{
    EXPECT_EQ(HostVerdict::PortName("COM1:9600,n,8,1"), "COM1");
    EXPECT_EQ(HostVerdict::PortName("COM12"), "COM12");
    EXPECT_EQ(HostVerdict::PortName(":9600"), "");
    EXPECT_EQ(HostVerdict::PortName(nullptr), "");
    // Names are cut to 39 characters, here from 50.
    EXPECT_EQ(HostVerdict::PortName(std::string(50, 'C').c_str()), std::string(39, 'C'));
}

// What the driver logged during BrlInit says whether it opened the port; without a log, where
// ports are locked, opening the port before and after BrlInit tells.
TEST(HostVerdict, PortFromTheLogOrFromOpeningItHere)
{
    using Port = HostVerdict::LogSays::Port;
    // Left at its defaults, it stands for a run without a log.
    const HostVerdict::LogSays none;
    // BrlInit returning with no failure logged before it counts as open. Its first line alone does
    // not, as the Unknown check below shows.
    const HostVerdict::LogSays open = HostVerdict::PortFromLog(
        "12:00:00:1 BrlInit: PortInfo: COM1\r\n12:00:00:2 CBrailleSerialDevice::Init PortInfo: COM1\r\n"
        "12:00:00:3 BrlInit: returns 24\r\n");
    // The literal is split after \xD6 because the next letters, ff, are hex digits and would be
    // read as part of the escape. The reason is the text after `Grund: ` without its full stop,
    // and the later timeout line does not replace it.
    const HostVerdict::LogSays missing = HostVerdict::PortFromLog(
        "12:00:00:2 T:5 \xD6"
        "ffnen der Schnittstelle fehlgeschlagen nach 0 Sekunden Grund: The system cannot find the file specified.\r\n"
        "\r\n12:00:00:3 T:5 SendBuffer Timeout TimeoutCount > MaxTimeoutCount Schnittstelle schliessen\r\n");
    const HostVerdict::LogSays settings = HostVerdict::PortFromLog("12:00:00:2 !!!! BuildCommDCB Error 57\r\n");
    // The timeout line outweighs the return of BrlInit after it, so the port counts as not open,
    // with no reason to quote.
    const HostVerdict::LogSays closed =
        HostVerdict::PortFromLog("12:00:00:3 T:5 SendBuffer Timeout TimeoutCount > MaxTimeoutCount Schnittstelle "
                                 "schliessen\r\n12:00:00:4 BrlInit: returns 24\r\n");
    EXPECT_EQ(HostVerdict::PortFromLog("").port, Port::Unknown);
    EXPECT_EQ(HostVerdict::PortFromLog("12:00:00:1 BrlInit: PortInfo: COM1\r\n").port, Port::Unknown);
    EXPECT_EQ(open.port, Port::Open);
    EXPECT_EQ(missing.port, Port::NotOpen);
    EXPECT_EQ(missing.reason, "The system cannot find the file specified");
    EXPECT_EQ(settings.port, Port::NotOpen);
    EXPECT_EQ(closed.port, Port::NotOpen);
    EXPECT_EQ(closed.reason, "");

    const std::string noSuchPort =
        "not open: Windows has no such port (another number, an adapter unplugged, Bluetooth not connected)";
    struct Row {
        const char* name;
        // Windows errors from opening the port before and after BrlInit, 0 when that worked. 0 and
        // then 5 or 32 means that the port was free and is now held, so the driver has it.
        uint32_t before, after;
        HostVerdict::LogSays log;
        // Whether an open port refuses a second opening. If not, 0 afterwards proves nothing and
        // only the log can tell.
        bool locked;
        std::string line;
    } rows[] = {
        {"COM1", 0, 5, none, true, "port COM1 open"},
        {"COM1", 0, 32, none, true, "port COM1 open"},
        {"COM1", 0, 0, open, false, "port COM1 open"},
        {"COM7", 2, 2, none, true, "port COM7 " + noSuchPort},
        {"COM7", 3, 3, missing, false, "port COM7 " + noSuchPort},
        {"COM1", 5, 5, none, true, "port COM1 not open: another program holds it (let the screen reader's braille go first)"},
        {"COM1", 0, 0, none, true, "port COM1 not open: the driver could not use it (are the line settings right?)"},
        {"COM1", 0, 0, missing, false,
         "port COM1 not open: the driver's log says: The system cannot find the file specified"},
        {"COM1", 0, 0, settings, true,
         "port COM1 not open: the driver's log says: the line settings after the colon are not valid"},
        {"COM1", 0, 0, closed, false, "port COM1 not open: the driver could not open it, says its log"},
        {"COM1", 0, 0, none, false,
         "port COM1: whether the driver opened it shows in its log (BrlDrvLogging=1); this system lets a port be "
         "opened twice, so the stand-in cannot see it"},
        {"COM1", 0, 2, none, true, "port COM1 not open: it went away during BrlInit (an adapter unplugged?)"},
        {"COM1", 31, 31, none, true, "port COM1 not open: Windows error 31"},
        {"COM1", 0, 121, none, true, "port COM1 not open: Windows error 121"},
        {"", 0, 0, open, true, "port none given: not open"},
    };
    // The rows also fix which source wins: an empty name beats a log that says open, a missing
    // port beats the log's own reason, and a failure in the log beats the guess about line
    // settings.
    for (const Row& row : rows)
        EXPECT_EQ(HostVerdict::PortLine(row.name, row.before, row.after, row.log, row.locked), row.line);
}

} // namespace
