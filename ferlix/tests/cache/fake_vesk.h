// An in-memory access library for the type-file cache tests: counts every open and close.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vesk_calls.h"

namespace fake {

struct Node {
    uint32_t kind;
    uint8_t refScope = 0;
    uint16_t refIndex = 0;
};

struct Listed {
    uint8_t pid[8];
    int32_t scope;
    uint32_t kind;
    std::string path;
};

struct State {
    // What exists.
    std::map<std::string, std::map<uint16_t, std::vector<Node>>> files;  // path -> NVTs
    std::vector<Listed> catalog;
    bool catalogExists = true;
    bool readOnlyCatalogFails = false;
    std::map<std::string, int32_t> openStatus;  // path -> the status its open fails with
    int32_t referenceDetailsStatus = 22;
    int32_t graftStatus = 0;

    // What happened.
    int catalogOpens = 0;
    int searches = 0;
    std::vector<uint8_t> catalogModes;
    int fileOpens = 0;
    int closes = 0;
    int refreshes = 0;
    std::map<uint32_t, std::vector<uint32_t>> extendedLevels;  // file handle -> levels

    // Handles.
    uint32_t next = 1;
    std::map<uint32_t, std::string> openFiles;  // handle -> path ("" for a catalog)
    std::map<uint32_t, std::vector<Node>> trees;
    std::map<uint32_t, std::size_t> cursor;  // tree -> nodes read
};

State& state();
void reset();
const ferlix::VeskCalls& calls();
/// A tree of the given nodes owned by no file (for resolution tests).
uint32_t makeTree(const std::vector<Node>& nodes);

}  // namespace fake
