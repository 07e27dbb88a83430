#pragma once
// How long one character takes on a serial line: a start bit, the data bits, the parity bit
// if any and the stop bits, at the line's speed. The driver sets speed and framing on its side
// of the pseudo-terminal (from its port text); the display reads them from its own side.

#include <cstdint>
#include <termios.h>

namespace displaysim {

// Bits per second of a termios speed constant (B9600 and so on); 0 for B0 and unknown ones.
int BaudOf(speed_t speed);
// Bits on the wire for one character of this framing.
int BitsPerCharacter(const termios& line);
// Nanoseconds one character takes at `baud` bits per second; 0 when baud is not above 0.
int64_t CharacterNs(const termios& line, int baud);

} // namespace displaysim
