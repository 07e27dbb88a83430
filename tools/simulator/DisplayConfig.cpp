/*
 * Builds a configuration from a row of the model table, checks it and derives the size of its
 * routing bitmap.
 */
#include "DisplayConfig.h"

#include <stdexcept>

namespace displaysim {

namespace {
constexpr int kMaxCells = 256;
constexpr int kMaxRoutingBitmapBytes = 11;
}

DisplayConfig DisplayConfig::ForModel(const std::string& model, const std::string& linkPath)
{
    const ModelInfo* info = FindModel(model.c_str());
    if (info == nullptr) throw std::invalid_argument("unknown model \"" + model + "\"");
    DisplayConfig config;
    config.linkPath = linkPath;
    config.textCells = info->textCells;
    config.statusCells = info->statusCells;
    config.protocol = info->protocol;
    return config;
}

int DisplayConfig::RoutingBitmapBytes() const
{
    // Rounds up to whole bytes: 40 cells need 5, 41 need 6. No text cells still give 1 byte, and
    // more than 88 cells stay at 11.
    int bytes = (textCells + 7) / 8;
    if (bytes < 1) return 1;
    return bytes > kMaxRoutingBitmapBytes ? kMaxRoutingBitmapBytes : bytes;
}

void DisplayConfig::Validate() const
{
    if (textCells < 0 || statusCells < 0 || TotalCells() < 1 || TotalCells() > kMaxCells)
        throw std::invalid_argument("cell counts must be 0 or more with 1 to 256 cells in all (got "
                                    + std::to_string(textCells) + " text, "
                                    + std::to_string(statusCells) + " status)");
    if (linkPath.empty()) throw std::invalid_argument("no link path given");
    // kLineSpeedOfPort is -1 and 0 means no pacing, so this rejects just the values below -1.
    if (lineSpeed < kLineSpeedOfPort) throw std::invalid_argument("a line speed is a number of bits per second");
}

} // namespace displaysim
