#pragma once
// From what a line showed, the drivers that fit the display at its other end: the rows of
// the model table, narrowed by the protocol, the cell count (the rightmost routing key, or
// the braille module a modular display announces) and the braille input keys seen.

#include "LineObserver.h"
#include "ModelTable.h"

#include <vector>

struct Identification {
    bool answered = false;
    bool modular = false;
    // The count the rightmost routing key or the braille module gives; 0 when unknown.
    int cells = 0;
    // A routing key was pressed, but no driver has that many cells (not the rightmost key).
    bool cellsUnmatched = false;
    // A modular display that has not yet said which modules it has.
    bool modulesUnknown = false;
    std::vector<const ModelInfo*> candidates;

    bool Settled() const { return candidates.size() == 1; }
};

class DisplayIdentifier {
public:
    static Identification Identify(const LineEvidence& evidence);
    // Whether the candidates differ in the input keys they take (a key above 10 settles it).
    static bool InputKeysDiffer(const std::vector<const ModelInfo*>& candidates);
};
