#pragma once
// Which bytes of the byte log hold what the user read or typed: the cells of every frame
// sent to the display, and the braille input keys (0x2B, 0x33), whether a braille keyboard
// types their chords into Windows or the screen reader types with them. The
// frames' escape bytes, identifiers, lengths and headers stay, and so do the keys of the
// display's own (the screen reader's keys), so a fault of the protocol still shows.
//
// A key-protocol driver writes whole frames; a modular driver's blocks and the display's
// frames may be cut between two transfers, so those go on where the last transfer ended.

#include <cstddef>
#include <cstdint>

#include "ByteLog.h"

class ByteLogMask {
public:
    enum class Protocol {
        Key,    // 1B and an identifier, a fixed payload; cells in 1B 01 frames
        Module, // 1B, an identifier, a length byte and the payload; cells in 1B 51 blocks
    };

    explicit ByteLogMask(Protocol protocol) : protocol(protocol) {}

    // Sets masked[i] to 1 for every byte to leave out, 0 for the others.
    void Mark(ByteLog::Direction direction, const uint8_t* bytes, std::size_t count, uint8_t* masked);
    // Both directions back to the start of a frame (a new line).
    void Reset();

private:
    struct Frame {
        enum class Phase { Idle, Identifier, Length, Payload, Raw } phase = Phase::Idle;
        bool escape = false; // a 1B inside the payload waits for its partner
        std::size_t length = 0; // data bytes of the payload; 0 for a frame that ends only at the next
        std::size_t done = 0;   // data bytes of the payload seen
        std::size_t keep = 0;   // data bytes shown before the masked ones
        std::size_t hide = 0;   // data bytes masked after those; SIZE_MAX: to the end
    };

    uint8_t MarkByte(ByteLog::Direction direction, Frame& frame, uint8_t byte);
    void Begin(ByteLog::Direction direction, Frame& frame, uint8_t identifier);
    uint8_t Data(Frame& frame);

    Protocol protocol;
    Frame sent, read;
};
