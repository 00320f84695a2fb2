// The program ID of a format file as its set statement writes it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ferlix::compiler {

using ProgramId = std::array<uint8_t, 8>;

/// Reads eight hexadecimal numbers separated by ":", each 0..255 (one or more digits each,
/// either case, nothing before, between or after). Leaves id unchanged and returns false for
/// any other text.
bool parseProgramIdText(std::string_view text, ProgramId& id);

}  // namespace ferlix::compiler
