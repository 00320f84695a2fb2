// Which message texts are in force, for what was made from them.
#pragma once

#include <cstdint>

namespace ferlix {

/// A number that changes whenever the text module is loaded or unloaded: texts made under one
/// number are the texts of now while it stays.
uint64_t MessageTextsGeneration();

}  // namespace ferlix
