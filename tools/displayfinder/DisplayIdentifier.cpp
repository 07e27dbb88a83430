/*
 * Starts from the model rows of one protocol and narrows them by each clue the line gave. Identify
 * goes either by the cells of the announced modules or by the routing and braille keys of a single
 * unit. A clue that fits no remaining row leaves the list as it was, so later clues still have
 * rows to work on. The candidates point into kModels and are not owned.
 */
#include "DisplayIdentifier.h"

#include "ModuleTypes.h"

#include <algorithm>

namespace {
constexpr int kBrailleKeysOfTheShortRange = 10;

template <typename Keep> void Narrow(std::vector<const ModelInfo*>& candidates, Keep keep)
{
    std::vector<const ModelInfo*> kept;
    for (const ModelInfo* m : candidates)
        if (keep(*m)) kept.push_back(m);
    if (!kept.empty()) candidates = kept; // what the line shows never rules out every driver
}

std::vector<const ModelInfo*> RowsOf(DeviceProtocol protocol)
{
    std::vector<const ModelInfo*> rows;
    for (const ModelInfo& m : kModels)
        if (m.protocol == protocol) rows.push_back(&m);
    return rows;
}
}

Identification DisplayIdentifier::Identify(const LineEvidence& evidence)
{
    Identification result;
    result.answered = evidence.AnsweredAsDisplay();
    if (!result.answered) return result;

    // A modular display announces its modules; the braille module is the one with most cells.
    result.modular = evidence.moduleBlocks && (!evidence.singleUnitKeys || !evidence.moduleTypes.empty());
    // A line that showed single-unit keys as well as module blocks counts as modular only once a
    // module type was read.
    if (result.modular) {
        result.candidates = RowsOf(DeviceProtocol::Module);
        for (uint16_t type : evidence.moduleTypes)
            if (const ModuleType* row = ModuleType::Find(type)) result.cells = std::max(result.cells, row->cells);
        // Zero cells means that no announced type is in the table with cells of its own: none was
        // read, or only key modules or unknown types.
        result.modulesUnknown = result.cells == 0;
        if (result.cells > 0) {
            const int cells = result.cells;
            result.cellsUnmatched = std::none_of(result.candidates.begin(), result.candidates.end(),
                                                 [cells](const ModelInfo* m) { return m->textCells == cells; });
            Narrow(result.candidates, [cells](const ModelInfo& m) { return m.textCells == cells; });
        }
        return result;
    }

    result.candidates = RowsOf(DeviceProtocol::Sorn);
    if (evidence.highestRoutingCell > 0) {
        const int cell = evidence.highestRoutingCell;
        const bool exact = std::any_of(result.candidates.begin(), result.candidates.end(),
                                       [cell](const ModelInfo* m) { return m->textCells == cell; });
        if (exact) {
            result.cells = cell;
            Narrow(result.candidates, [cell](const ModelInfo& m) { return m.textCells == cell; });
        } else {
            // The key pressed was not the last one, but the display has at least that many cells.
            // If cell 35 was pressed and no row has 35, the rows above 35 stay and cells remains
            // 0.
            result.cellsUnmatched = true;
            Narrow(result.candidates, [cell](const ModelInfo& m) { return m.textCells > cell; });
        }
    }
    if (evidence.brailleKeySeen)
        Narrow(result.candidates, [](const ModelInfo& m) { return m.inputKeys != InputKeyRange::None; });
    if (evidence.highestBrailleKey > kBrailleKeysOfTheShortRange)
        Narrow(result.candidates, [](const ModelInfo& m) { return m.inputKeys == InputKeyRange::Keys1To16; });
    return result;
}

bool DisplayIdentifier::InputKeysDiffer(const std::vector<const ModelInfo*>& candidates)
{
    // An empty list never reaches front(), as the loop body does not run.
    for (const ModelInfo* m : candidates)
        if (m->inputKeys != candidates.front()->inputKeys) return true;
    return false;
}
