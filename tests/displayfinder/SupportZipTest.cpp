// The support zip, read back by an independent reader (Python's zipfile, which checks every
// entry's CRC), and the summary that goes into it.

#include "StoredZipWriter.h"
#include "SupportSummary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// For each archive: name, method, time and hex contents of every entry, one a line, as
// Python's zipfile reads them; archives separated by "--" lines. One reader run for all.
std::string ReadBack(const std::vector<std::string>& archives)
{
    std::string command =
        "python3 -c \"import sys, zipfile\n"
        "for path in sys.argv[1:]:\n"
        " z = zipfile.ZipFile(path)\n"
        " assert z.testzip() is None\n"
        " for i in z.infolist(): print(i.filename, i.compress_type, i.date_time[:5], z.read(i).hex())\n"
        " print('--')\"";
    std::vector<std::string> paths;
    for (std::size_t n = 0; n < archives.size(); ++n) {
        paths.push_back(testing::TempDir() + "support-zip-" + std::to_string(getpid()) + "-" + std::to_string(n) +
                        ".zip");
        std::ofstream(paths.back(), std::ios::binary) << archives[n];
        command += " " + paths.back();
    }
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        if (pclose(pipe) != 0) out += "<reader failed>";
    }
    for (const std::string& path : paths) std::remove(path.c_str());
    return out;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) hex += {digits[b >> 4], digits[b & 15]};
    return hex;
}

TEST(SupportZip, EveryEntryReadsBackWithItsBytes)
{
    std::mt19937 random(22);
    std::vector<std::string> archives;
    std::string expected;
    for (int round = 0; round < 20; ++round) {
        StoredZipWriter zip({2026, 12, 14, 21, 58, 31});
        for (int n = round % 5; n >= 0; --n) {
            std::string bytes(random() % (round * 40 + 1), '\0');
            for (char& c : bytes) c = static_cast<char>(random());
            const std::string name = "file-" + std::to_string(n) + (n == 2 ? "-\xc3\xa4.log" : ".log");
            ASSERT_TRUE(zip.Add(name, bytes));
            expected += name + " 0 (2026, 12, 14, 21, 58) " + Hex(bytes) + "\n";
        }
        archives.push_back(zip.Bytes());
        expected += "--\n";
    }
    EXPECT_EQ(ReadBack(archives), expected);
}

TEST(SupportZip, CrcOfKnownText)
{
    EXPECT_EQ(StoredZipWriter::Crc32(""), 0u);
    EXPECT_EQ(StoredZipWriter::Crc32("123456789"), 0xCBF43926u);
}

std::string PeHeader(unsigned machine)
{
    std::string bytes(0x100, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = static_cast<char>(0x80);
    bytes.replace(0x80, 4, std::string("PE\0\0", 4));
    bytes[0x84] = static_cast<char>(machine & 0xFF);
    bytes[0x85] = static_cast<char>(machine >> 8);
    return bytes;
}

TEST(SupportSummary, ArchitectureOfADriverFile)
{
    EXPECT_EQ(SupportSummary::Architecture(PeHeader(0x014C)), "32-bit");
    EXPECT_EQ(SupportSummary::Architecture(PeHeader(0x8664)), "64-bit");
    EXPECT_EQ(SupportSummary::Architecture(PeHeader(0xAA64)), "ARM64");
    EXPECT_EQ(SupportSummary::Architecture(PeHeader(0x1234)), "not a Windows program");
    EXPECT_EQ(SupportSummary::Architecture("MZ"), "not a Windows program");
    std::string farOff = PeHeader(0x014C);
    farOff[0x3C] = static_cast<char>(0xFF); // header offset beyond the bytes read
    farOff[0x3D] = static_cast<char>(0xFF);
    EXPECT_EQ(SupportSummary::Architecture(farOff), "not a Windows program");
    EXPECT_EQ(SupportSummary::Architecture(std::string(0x40, 'x')), "not a Windows program");
}

TEST(SupportSummary, SaysWhatIsInTheZipAndWhatIsMissing)
{
    SupportFacts facts;
    facts.folder = "C:\\Program Files (x86)\\Reader";
    facts.drivers = {{"ska24drv.kvd", "1.0.0 (commit 3f2a1b9c0d4e)", "32-bit", true},
                     {"sru40drv.kvd", "", "64-bit", false}};
    facts.iniFound = true;
    facts.logging = 1;
    facts.byteLog = 2;
    facts.logsFound = {"C:\\Users\\u\\AppData\\Local\\VirtualStore\\Program Files (x86)\\Reader\\brldrv.log, as "
                       "VirtualStore-brldrv.log in the zip"};
    facts.finderAnswer = {"COM3: the driver is ska24drv.kvd, for 24 cells."};
    const std::string text = SupportSummary::Text(facts);
    for (const char* line :
         {"Driver ska24drv.kvd: version 1.0.0 (commit 3f2a1b9c0d4e), 32-bit, with its key-definition file.\r\n",
          "Driver sru40drv.kvd: version unknown, 64-bit, no key-definition file.\r\n",
          "jfw.ini: BrlDrvLogging=1, the log file brldrv.log.\r\n",
          "jfw.ini: BrlDrvByteLog=2, every byte, with what the user read and typed.\r\n",
          "The display finder said:\r\nCOM3: the driver is ska24drv.kvd, for 24 cells.\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    const std::vector<std::string> said = SupportSummary::Said(facts, "C:\\Users\\u\\Desktop\\x.zip");
    EXPECT_EQ(said.front(), "It holds 2 driver versions, 1 log, and the finder's answer.");
    EXPECT_EQ(said.back(), "The zip file is C:\\Users\\u\\Desktop\\x.zip.");
    EXPECT_NE(said[1].find("holds what the user read and typed"), std::string::npos);

    facts.logsFound.clear();
    facts.logging = 0;
    facts.byteLog = 0;
    EXPECT_EQ(SupportSummary::Said(facts, "x.zip")[1],
              "No brldrv.log was found: logging is off. Set BrlDrvLogging=1 in jfw.ini, restart braille, and collect "
              "again.");
}

} // namespace
