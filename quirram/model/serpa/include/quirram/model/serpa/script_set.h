// What the script-module generator asks of a resource file set and its type file.
#pragma once

#include <cstdint>
#include <string>

class CId;

namespace serpa {

/// A resource file set as the generator sees it. The set implements it; the generator and the
/// item writers only borrow it for the time of one module.
class IScriptSet {
public:
    virtual ~IScriptSet() = default;

    /// The set's identity: its display text (the set label), program ID, name, scope, package
    /// name and path, and scope word.
    virtual const CId& GetScriptIdentity() const = 0;

    /// The data version of the set's type file; 0.0 when the set has none.
    virtual uint32_t GetTypeFileMajorVersion() const = 0;
    virtual uint32_t GetTypeFileMinorVersion() const = 0;

    /// The texts of the type file's description and creator strings; empty when there are none.
    virtual std::string GetTypeFileDescription() const = 0;
    virtual std::string GetTypeFileCreator() const = 0;
};

}  // namespace serpa
