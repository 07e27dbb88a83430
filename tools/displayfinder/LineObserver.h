#pragma once
// What a serial line shows of the display at its other end. Bytes are split into frames
// (1B, identifier, payload with a data byte 1B sent twice) without the drivers' parsers:
// those keep their state process-wide, and the finder listens on several ports at once.
// Both protocols frame this way, so one reader tells a single-unit display's key messages
// from a modular display's blocks.

#include <cstdint>
#include <vector>

struct LineEvidence {
    // Key messages of a single-unit display.
    bool singleUnitKeys = false;
    int highestRoutingCell = 0; // 1-based cell of the rightmost routing key seen, 0 for none
    bool brailleKeySeen = false;
    int highestBrailleKey = 0; // message key index of a braille input key (1 to 16)
    bool frontKeySeen = false;
    // Blocks of a modular display.
    bool moduleBlocks = false;
    std::vector<uint16_t> moduleTypes; // announced by module-information blocks, in order

    bool AnsweredAsDisplay() const { return singleUnitKeys || moduleBlocks; }
};

class LineObserver {
public:
    void Feed(const unsigned char* bytes, int count);
    const LineEvidence& Evidence() const { return evidence; }

private:
    void StartFrame(unsigned char identifier);
    void DataByte(unsigned char byte);
    void SingleUnitFrame();
    void ModuleBlock();
    void NoteBrailleKeys(unsigned bits);
    void NoteRoutingByte(int position, unsigned char byte);

    enum State { kIdle, kIdentifier, kPayload };
    State state = kIdle;
    bool escape = false;
    unsigned char identifier = 0;
    std::vector<unsigned char> payload;
    LineEvidence evidence;
};
