#pragma once
// The driver's end of the simulator's line, opened through the link as a driver would.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

class DriverPort {
public:
    explicit DriverPort(const std::string& path)
    {
        fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        openError = fd < 0 ? errno : 0;
        if (fd >= 0) {
            termios line{};
            tcgetattr(fd, &line);
            cfmakeraw(&line);
            tcsetattr(fd, TCSANOW, &line);
        }
    }
    ~DriverPort() { Close(); }
    DriverPort(const DriverPort&) = delete;
    DriverPort& operator=(const DriverPort&) = delete;

    bool IsOpen() const { return fd >= 0; }

    // Speed and framing, as a driver sets them from its port text: 8 data bits, no parity,
    // one stop bit, plus `framing` (CSTOPB; a pseudo-terminal drops parity and data bits).
    void Configure(speed_t speed, tcflag_t framing)
    {
        termios line{};
        tcgetattr(fd, &line);
        cfmakeraw(&line);
        cfsetispeed(&line, speed);
        cfsetospeed(&line, speed);
        line.c_cflag |= framing;
        tcsetattr(fd, TCSANOW, &line);
    }
    int OpenError() const { return openError; }

    void Close()
    {
        if (fd >= 0) close(fd);
        fd = -1;
    }

    // True when every byte was written; errno tells why not.
    bool Write(const std::vector<uint8_t>& bytes)
    {
        return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // Reads until `count` bytes came or the time-out passed; returns what came.
    std::vector<uint8_t> Read(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::vector<uint8_t> bytes;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (bytes.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd in{fd, POLLIN, 0};
            if (poll(&in, 1, static_cast<int>(left.count())) <= 0) break;
            uint8_t buffer[256];
            const ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
            if (n <= 0) break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }

private:
    int fd = -1;
    int openError = 0;
};

// Bytes from "1B 01 0A" style text.
inline std::vector<uint8_t> Bytes(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    std::istringstream words(hex);
    for (std::string word; words >> word;) bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    return bytes;
}
