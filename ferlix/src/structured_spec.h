// TEXT specs that show every field of a type, built from its type tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class fmtSpec;
class fmtSpecText;

namespace ferlix {

/// Builds a TEXT spec named by the tree's root with one element per scalar leaf (decimal
/// numbers, or hexadecimal when decimal is false), braces around structures, unions and
/// arrays and commas between their members. Returns 0 and the format spec, else the access
/// library's status (18 for a node of an unknown base type, 26 when nothing can be built,
/// which includes a tree whose first read finds no node) with *out null.
int32_t BuildStructuredSpec(int32_t typeIndex, uint32_t tree, std::unique_ptr<fmtSpec>* out,
                            bool decimal);

}  // namespace ferlix
