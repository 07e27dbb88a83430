#pragma once
// The key-map listing: what the driver understood of the key-definition file, every chord
// with the keys it types, as UTF-16LE text with a byte-order mark and CR LF line ends.

#include <cstdint>
#include <string>

#include "DefinitionFile.h"

class CBralInputKeys;

namespace KeyMapListing {
// The whole file as bytes.
std::string Build(const CBralInputKeys& keys, const ListingTime& time);
// One chord's block as UTF-16 text; empty when the chord has no definition.
std::u16string ListChord(const CBralInputKeys& keys, uint32_t chord);
}
