/*
 * Opens a pseudo-terminal pair in raw mode and keeps both ends open until destruction, the master
 * end non-blocking.
 */
#include "PseudoTerminal.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <stdlib.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace displaysim {

namespace {
[[noreturn]] void Fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}
}

PseudoTerminal::PseudoTerminal()
{
    masterFd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (masterFd < 0) Fail("posix_openpt");
    try {
        if (grantpt(masterFd) != 0) Fail("grantpt");
        if (unlockpt(masterFd) != 0) Fail("unlockpt");
        char name[PATH_MAX];
        if (ptsname_r(masterFd, name, sizeof name) != 0) Fail("ptsname_r");
        slavePath = name;
        // Keeping this end open matters on Linux, where reads on the master fail with EIO once no
        // slave descriptor is left.
        slaveFd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slaveFd < 0) Fail("open pty slave");
        termios line{};
        if (tcgetattr(slaveFd, &line) != 0) Fail("tcgetattr");
        // Raw mode turns off echo and character translation, so binary frames pass unchanged.
        cfmakeraw(&line);
        if (tcsetattr(slaveFd, TCSANOW, &line) != 0) Fail("tcsetattr");
        // Writes go through poll with a time-out, so a driver that stops reading cannot hang us.
        const int flags = fcntl(masterFd, F_GETFL);
        if (flags < 0 || fcntl(masterFd, F_SETFL, flags | O_NONBLOCK) != 0) Fail("fcntl O_NONBLOCK");
    } catch (...) {
        // The destructor does not run when a constructor throws, so the descriptors opened so far
        // are closed here.
        if (slaveFd >= 0) close(slaveFd);
        close(masterFd);
        throw;
    }
}

PseudoTerminal::~PseudoTerminal()
{
    close(masterFd);
    close(slaveFd);
}

void PseudoTerminal::DiscardDriverInput()
{
    // Discards what was written to the master but not yet read on the slave side.
    tcflush(slaveFd, TCIFLUSH);
}

} // namespace displaysim
