/*
 * Gathers what a support person needs from a screen reader folder and writes it as one zip file.
 * Collect fills a SupportFacts step by step while adding key files and logs to a StoredZipWriter,
 * and turns the facts into summary.txt last, when they are complete. Key files and logs that can't
 * be opened are passed over, whereas a missing folder, no target folder or a failed write ends the
 * run with a sentence and ok still false. The archive is built whole in memory before it goes to
 * disk.
 */
#include "SupportCollector.h"

#include "StoredZipWriter.h"
#include "SupportSummary.h"
#include "SystemMessage.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>

namespace {
// More than the drivers write (their byte log stops at 16 MB).
constexpr DWORD kMaxFileBytes = 64u << 20;

// Fills bytes with the file's start, at most limit bytes. A file that can't be opened gives false
// and leaves bytes as it was; an empty one gives true, so an empty log still counts as found.
bool ReadWhole(const std::string& path, std::string& bytes, DWORD limit = kMaxFileBytes)
{
    // Shared both ways: a running driver may have the log open.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const DWORD size = GetFileSize(file, nullptr);
    bytes.assign(size == INVALID_FILE_SIZE ? 0 : (size < limit ? size : limit), '\0');
    DWORD got = 0;
    const bool ok = bytes.empty() || ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr);
    // A read may fall short of the size asked for, so the string is cut to what really arrived.
    bytes.resize(got);
    CloseHandle(file);
    return ok;
}

// The version strings lie under a key named after language and code page, so the translation table
// is read first and its first pair used: 0x0409 and 0x04B0 give
// \StringFileInfo\040904b0\ProductVersion. A file without version data gives an empty string.
std::string ProductVersion(const std::string& path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return "";
    std::string data(size, '\0');
    if (!GetFileVersionInfoA(path.c_str(), 0, size, &data[0])) return "";
    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(&data[0], "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof *translation)
        return "";
    char key[64];
    std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\ProductVersion", translation->language,
                  translation->codePage);
    char* text = nullptr;
    if (!VerQueryValueA(&data[0], key, reinterpret_cast<void**>(&text), &length) || length == 0) return "";
    // text points into data, so it is copied out before data goes away.
    return std::string(text);
}

std::string FullPath(const std::string& folder)
{
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(folder.empty() ? "." : folder.c_str(), sizeof full, full, nullptr);
    // On failure, or when the full path doesn't fit the buffer (n is then the size needed), the
    // folder stays as given. Trailing slashes go, except in a root such as C:\, since callers
    // append their own.
    std::string path = n > 0 && n < sizeof full ? std::string(full, n) : folder;
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

// Where Windows keeps the writes of a program without rights to a protected folder.
std::string VirtualStoreCopy(const std::string& folder, const std::string& file)
{
    char local[MAX_PATH];
    // Only a path with a drive letter is mapped: C:\Program Files\X loses its first three
    // characters and goes on below VirtualStore. Others, such as network paths, give an empty
    // string.
    if (folder.size() < 3 || folder[1] != ':' ||
        FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local)))
        return "";
    return std::string(local) + "\\VirtualStore\\" + folder.substr(3) + "\\" + file;
}

std::string WindowsVersion()
{
    // GetVersionEx answers what the program's manifest allows; the registry says what runs.
    char product[128] = {}, build[32] = {};
    DWORD size = sizeof product;
    RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "ProductName", RRF_RT_REG_SZ,
                 nullptr, product, &size);
    // The call before has overwritten size with the length it read.
    size = sizeof build;
    RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuild", RRF_RT_REG_SZ,
                 nullptr, build, &size);
    std::string text = product;
    if (build[0] != '\0') text += ", build " + std::string(build);
    SYSTEM_INFO info;
    // Tells the machine's own architecture even to a 32-bit program on 64-bit Windows.
    GetNativeSystemInfo(&info);
    text += info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64   ? ", 64-bit"
            : info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL ? ", 32-bit"
                                                                          : "";
    return text;
}
}

std::vector<std::string> SupportCollector::Collect(const std::string& folderArg, const std::string& zipFolderArg,
                                                   const std::vector<std::string>& finderAnswer, bool& ok)
{
    ok = false;
    SupportFacts facts;
    facts.folder = FullPath(folderArg);
    facts.windowsVersion = WindowsVersion();
    facts.finderAnswer = finderAnswer;
    if (GetFileAttributesA(facts.folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        return {"The folder " + facts.folder + " does not exist. Give the screen reader's program folder."};

    SYSTEMTIME now;
    GetLocalTime(&now);
    StoredZipWriter zip({now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond});
    bool complete = true;

    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((facts.folder + "\\*.kvd").c_str(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found)) {
        DriverFileFacts driver;
        driver.name = found.cFileName;
        const std::string path = facts.folder + "\\" + driver.name;
        std::string head;
        ReadWhole(path, head, 4096);
        driver.architecture = SupportSummary::Architecture(head);
        driver.productVersion = ProductVersion(path);
        // ska24drv.kvd gives ska24drv.kmp: the four characters cut are the extension the search
        // asked for.
        const std::string keyName = driver.name.substr(0, driver.name.size() - 4) + ".kmp";
        std::string keyFile;
        if (ReadWhole(facts.folder + "\\" + keyName, keyFile)) {
            driver.keyFile = true;
            // Add stands before complete so that it still runs after an earlier file was refused.
            complete = zip.Add(keyName, keyFile) && complete;
        }
        facts.drivers.push_back(driver);
    }
    if (search != INVALID_HANDLE_VALUE) FindClose(search);

    const std::string ini = facts.folder + "\\jfw.ini";
    facts.iniFound = GetFileAttributesA(ini.c_str()) != INVALID_FILE_ATTRIBUTES;
    // The full path matters: given a bare file name, Windows would look in its own folder. A
    // missing file or key gives 0.
    facts.logging = static_cast<int>(GetPrivateProfileIntA("BrailleDisplays", "BrlDrvLogging", 0, ini.c_str()));
    facts.byteLog = static_cast<int>(GetPrivateProfileIntA("BrailleDisplays", "BrlDrvByteLog", 0, ini.c_str()));

    std::string log;
    const std::string logPath = facts.folder + "\\brldrv.log";
    if (ReadWhole(logPath, log)) {
        facts.logsFound.push_back(logPath + ", as brldrv.log in the zip");
        complete = zip.Add("brldrv.log", log) && complete;
    }
    const std::string stored = VirtualStoreCopy(facts.folder, "brldrv.log");
    // Both logs may exist, and each goes in under its own name; log can be reused because Add has
    // copied it.
    if (!stored.empty() && ReadWhole(stored, log)) {
        facts.logsFound.push_back(stored + ", as VirtualStore-brldrv.log in the zip");
        complete = zip.Add("VirtualStore-brldrv.log", log) && complete;
    }
    complete = zip.Add("summary.txt", SupportSummary::Text(facts)) && complete;

    std::string target = zipFolderArg;
    if (target.empty()) {
        char desktop[MAX_PATH];
        if (FAILED(SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop)))
            return {"Windows names no Desktop folder for this user. Give a folder with --to."};
        target = desktop;
    }
    char name[64];
    std::snprintf(name, sizeof name, "braille-support-%04u%02u%02u-%02u%02u%02u.zip", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    const std::string zipPath = FullPath(target) + "\\" + name;
    const std::string bytes = zip.Bytes();
    HANDLE file = CreateFileA(zipPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool wrote = file != INVALID_HANDLE_VALUE &&
                       WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size();
    // Read before CloseHandle and DeleteFileA can replace it.
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!wrote) {
        // Removes only a half-written file made here: CREATE_NEW refuses a name already taken, so
        // there is no handle then and the older file stays.
        if (file != INVALID_HANDLE_VALUE) DeleteFileA(zipPath.c_str());
        std::string reason = SystemMessage(error);
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
        return {"The zip file " + zipPath + " could not be written: " + reason};
    }
    ok = true;
    std::vector<std::string> said = SupportSummary::Said(facts, zipPath);
    if (!complete) said.insert(said.begin(), "Some files were too large for the zip and were left out.");
    return said;
}
