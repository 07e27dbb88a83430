/*
 * Keeps a symbolic link pointing at the current terminal. PointAt builds a new link under a
 * temporary name and renames it over the old one; the destructor uses the remembered target to
 * tell its own link from one set by others.
 */
#include "DeviceLink.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace displaysim {

namespace {
std::string ReadLink(const std::string& path)
{
    char buffer[PATH_MAX];
    // readlink writes no closing NUL, so the length must come from its result.
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}
}

DeviceLink::DeviceLink(std::string path) : path(std::move(path)) {}

DeviceLink::~DeviceLink()
{
    if (!target.empty() && ReadLink(path) == target) unlink(path.c_str());
}

void DeviceLink::PointAt(const std::string& newTarget)
{
    struct stat existing {};
    // lstat looks at the link itself; stat would follow it to the terminal.
    if (lstat(path.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode))
        throw std::system_error(EEXIST, std::generic_category(),
                                "\"" + path + "\" exists and is not a symbolic link; not replacing it");

    static std::atomic<unsigned> counter{0};
    const std::string temporary = path + ".new." + std::to_string(getpid()) + "." + std::to_string(counter++);
    if (symlink(newTarget.c_str(), temporary.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot create link \"" + temporary + "\"");
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved first, because unlink may overwrite errno.
        const int error = errno;
        unlink(temporary.c_str());
        throw std::system_error(error, std::generic_category(), "cannot create link \"" + path + "\"");
    }
    target = newTarget;
}

} // namespace displaysim
