#pragma once
// The display's braille keyboard. Until key definitions are loaded it takes no key,
// so every braille input key reaches the driver's key table.

class CBralInputKeys {
public:
    virtual ~CBralInputKeys() = default;

    // Offered every braille input key event; true when the keyboard took the key.
    virtual bool OnBrailleKey(unsigned char keyIndex, unsigned char released);
    void ResetChord();
    void ReleaseDefinitions();

protected:
    bool definitionsLoaded = false;
};
