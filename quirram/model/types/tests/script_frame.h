// A datapoint class written around a type the way the network variable writer lays it out, for
// the tests of the nodes' script fields.
#pragma once

#include <string>

#include "quirram/model/core/id.h"
#include "quirram/model/serpa/script_set.h"
#include "quirram/model/types/type.h"

namespace typestest {

/// A resource file set as the generator sees it.
class ScriptSet : public serpa::IScriptSet {
public:
    ScriptSet(const std::string& programId, const std::string& name, uint32_t scope)
        : id_(programId, name, scope) {}
    const CId& GetScriptIdentity() const override { return id_; }
    uint32_t GetTypeFileMajorVersion() const override { return 1; }
    uint32_t GetTypeFileMinorVersion() const override { return 0; }
    std::string GetTypeFileDescription() const override { return "Types of the tests."; }
    std::string GetTypeFileCreator() const override { return "The tests"; }

private:
    CId id_;
};

struct Datapoint {
    bool ok = false;
    std::string err;
    std::string text;    // the module after its header
    std::string module;  // dotted
    std::string className;
    int size = 0;  // what the context counted
};

/// Builds the class of the item `name` with `type` as its outermost type; writes the module
/// under `root` when `root` is not empty.
Datapoint writeDatapoint(const ScriptSet& set, const std::string& root, const std::string& name,
                         drf::CType& type, int key);

}  // namespace typestest
