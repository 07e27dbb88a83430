#include "GenerationPolicy.h"

#include "ModularGeneration.h"
#include "SornGeneration.h"

std::unique_ptr<GenerationPolicy> GenerationPolicy::For(const ModelInfo& model)
{
    // No default: a generation added to the table without a policy does not compile.
    switch (model.generation) {
    case Generation::ReaderThread:
        return std::make_unique<SornGeneration>(model, PortMode::ReaderThread);
    case Generation::Polling:
        return std::make_unique<SornGeneration>(model, PortMode::Polling);
    case Generation::Modular:
        return std::make_unique<ModularGeneration>(model);
    }
    return nullptr;
}
