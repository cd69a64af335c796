#pragma once

#include "core/object_card.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravnik::core {

// The cards an installer starts from: one per object that Objects.txt
// (Windows-1251) gives an address or a supervision line, in the order the
// file first names it, with the address and the supervision line's name
// filled in.
std::vector<std::pair<std::string, ObjectCard>> draftCards(std::string_view objectsText);

} // namespace dravnik::core
