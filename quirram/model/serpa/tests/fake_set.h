// A resource file set for the generator's tests: an identity and type-file facts set by hand.
#pragma once

#include <cstdint>
#include <string>

#include "quirram/model/core/id.h"
#include "quirram/model/serpa/script_set.h"

class FakeSet : public serpa::IScriptSet {
public:
    FakeSet(const std::string& programId, const std::string& name, uint32_t scope)
        : id(programId, name, scope) {}

    const CId& GetScriptIdentity() const override { return id; }
    uint32_t GetTypeFileMajorVersion() const override { return major; }
    uint32_t GetTypeFileMinorVersion() const override { return minor; }
    std::string GetTypeFileDescription() const override { return description; }
    std::string GetTypeFileCreator() const override { return creator; }

    CId id;
    uint32_t major = 3;
    uint32_t minor = 14;
    std::string description = "Standard types.";
    std::string creator = "Made by hand";
};

/// The standard set of scope 0, whose package is talvo.resources.
inline FakeSet standardSet() {
    return FakeSet("9000000000000000", "/types/std/stdtypes.typ", 0);
}

/// A manufacturer set of scope 3, package P9f12340000000000_3.
inline FakeSet userSet() {
    return FakeSet("9F12345678000000", "/types/acme/acme.typ", 3);
}
