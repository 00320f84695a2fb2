// The in-memory form of a hive: keys with their values, names ignoring case.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry::detail {

/// Orders names as the original registry enumerates them: by their upper-case bytes.
struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};

bool sameName(std::string_view a, std::string_view b) noexcept;

struct Value {
    std::string name;
    uint32_t type = 0;
    std::string data;
};

struct Node {
    std::string name;
    bool isVolatile = false;
    std::vector<Value> values;
    std::map<std::string, std::unique_ptr<Node>, NameLess> children;

    Node* child(std::string_view n) const;
    Value* value(std::string_view n);
    const Value* value(std::string_view n) const;
    /// Adds a child of that name and kind (the caller checked that it is missing).
    Node* addChild(std::string_view n, bool volatileKey);
};

/// Splits a path at '\' into components of 1 to 255 bytes, none below 0x20. "" gives none.
/// False for an empty component (also a leading or trailing '\') or a bad one.
bool splitPath(std::string_view path, std::vector<std::string_view>* parts);

/// A value name is any bytes not below 0x20, at most 16383 of them.
bool validValueName(std::string_view name);

/// The node at a path below root, or null.
Node* find(const Node& root, const std::vector<std::string_view>& parts);

/// Joins components with '\'.
std::string joinPath(const std::vector<std::string>& parts);

}  // namespace platform::registry::detail
