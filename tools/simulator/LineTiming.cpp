/*
 * Works out how long one character occupies a serial line from termios settings; CharacterNs takes
 * the framing from the termios itself but the speed as a plain number, which BaudOf supplies.
 */
#include "LineTiming.h"

namespace displaysim {

int BaudOf(speed_t speed)
{
    struct Row {
        speed_t constant;
        int baud;
    };
    static const Row kSpeeds[] = {
        {B50, 50},           {B75, 75},         {B110, 110},         {B134, 134},         {B150, 150},
        {B200, 200},         {B300, 300},       {B600, 600},         {B1200, 1200},       {B1800, 1800},
        {B2400, 2400},       {B4800, 4800},     {B9600, 9600},       {B19200, 19200},     {B38400, 38400},
        {B57600, 57600},     {B115200, 115200}, {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
        {B576000, 576000},   {B921600, 921600}, {B1000000, 1000000}, {B1152000, 1152000}, {B1500000, 1500000},
        {B2000000, 2000000},
    };
    for (const Row& row : kSpeeds)
        if (row.constant == speed) return row.baud;
    // B0 is not in the table and ends here too; CharacterNs turns that 0 into a duration of 0
    // instead of dividing by it.
    return 0;
}

int BitsPerCharacter(const termios& line)
{
    int data = 8;
    switch (line.c_cflag & CSIZE) {
    case CS5:
        data = 5;
        break;
    case CS6:
        data = 6;
        break;
    case CS7:
        data = 7;
        break;
    default:
        break;
    }
    const int parity = (line.c_cflag & PARENB) ? 1 : 0;
    const int stop = (line.c_cflag & CSTOPB) ? 2 : 1;
    return 1 + data + parity + stop;
}

int64_t CharacterNs(const termios& line, int baud)
{
    if (baud <= 0) return 0;
    // Widened first, since the product exceeds 32 bits. 8 data bits, no parity and one stop bit at
    // 9600: 10 * 1000000000 / 9600 = 1041666 ns, the fraction dropped.
    return static_cast<int64_t>(BitsPerCharacter(line)) * 1000000000 / baud;
}

} // namespace displaysim
