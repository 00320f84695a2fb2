// The registry's key handles and their operations.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/registry.h"
#include "store.h"
#include "tree.h"

namespace platform::registry {

using detail::Node;
using detail::Value;

namespace {

// Path of a handle plus a sub path, both checked; false for a bad sub path.
bool fullPath(const std::string& base, std::string_view sub, std::vector<std::string>* out) {
    // The views point into base and sub, so the components are copied to strings before they are
    // handed out. out is changed only once both paths have been accepted. Base SOFTWARE\Classes
    // with sub .txt gives three components.
    std::vector<std::string_view> a, b;
    if (!detail::splitPath(base, &a) || !detail::splitPath(sub, &b))
        return false;
    out->clear();
    for (auto p : a)
        out->emplace_back(p);
    for (auto p : b)
        out->emplace_back(p);
    return true;
}

// The result points into the strings of parts, which must stay alive and unchanged while it is
// used.
std::vector<std::string_view> views(const std::vector<std::string>& parts) {
    return {parts.begin(), parts.end()};
}

// n must not exceed v.size(). The callers pass the depth of the handle's own path, or one less
// than the full length to reach a parent.
std::vector<std::string_view> prefix(const std::vector<std::string_view>& v, std::size_t n) {
    return std::vector<std::string_view>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
}

// Tells the keys that removeKey refuses to delete. The match is on the whole path, so
// SOFTWARE\Classes counts while a key below it, with three components, does not.
bool isPredefined(Hive hive, const std::vector<std::string>& parts) {
    if (hive == Hive::CurrentUser)
        return parts.size() == 1 && detail::sameName(parts[0], "Software");
    return (parts.size() == 1 || parts.size() == 2) && detail::sameName(parts[0], "SOFTWARE") &&
           (parts.size() == 1 || detail::sameName(parts[1], "Classes"));
}

// The spelling stored in the tree for each component of a path that exists.
std::string storedPath(const Node& root, const std::vector<std::string>& parts) {
    std::string out;
    const Node* n = &root;
    for (const auto& p : parts) {
        // The child is used without a null check, so callers first make sure that the whole path
        // exists, and do so inside the same withHive call.
        n = n->child(p);
        if (!out.empty())
            out.push_back('\\');
        out += n->name;
    }
    return out;
}

// Number of components of a handle's own path.
std::size_t depth(const std::string& path) {
    std::vector<std::string_view> parts;
    detail::splitPath(path, &parts);
    return parts.size();
}

// Any single bit of kWrite is enough for a refusal in a read-only hive. Callers use the result
// directly as a condition, which relies on kSuccess being zero.
Result denyWrite(Hive hive, uint32_t access) {
    return (access & kWrite) && detail::isReadOnly(hive) ? kAccessDenied : kSuccess;
}

}  // namespace

// ClassesRoot has no tree of its own here: the handle points to SOFTWARE\Classes in the local
// machine hive, so both ways lead to the same keys. The tree is not consulted, so a missing key
// shows up at the first operation.
Key Key::root(Hive hive) {
    if (hive == Hive::ClassesRoot)
        return Key(Hive::LocalMachine, "SOFTWARE\\Classes", kAllAccess);
    return Key(hive, "", kAllAccess);
}

// Looks the key up and builds a handle from hive, path and rights; no node pointer is kept. The
// rights of the new handle come from access and not from this handle. out is untouched on failure.
Result Key::open(std::string_view subKey, uint32_t access, Key& out) const {
    detail::setLastMessage(std::string());  // a message tells of this call only
    if (!open_)
        return kInvalidParameter;
    std::vector<std::string> parts;
    if (!fullPath(path_, subKey, &parts))
        return kInvalidParameter;
    // Drops bits outside the known rights, so they are not stored in the new handle.
    access &= kAllAccess;
    if (Result r = denyWrite(hive_, access))
        return r;
    // The number of leading components that belong to this handle. It separates a handle whose own
    // key is gone, kKeyDeleted, from a sub key that is missing, kFileNotFound.
    const std::size_t own = depth(path_);
    std::string spelled;
    Result r = detail::withHive(hive_, false, [&](Node& root) {
        std::vector<std::string_view> v = views(parts);
        if (!detail::find(root, prefix(v, own))) {
            return kKeyDeleted;
        }
        if (!detail::find(root, v))
            return kFileNotFound;
        // Copied out inside the callback, so that no node is touched after withHive returns. The
        // handle thus carries the tree's spelling and not the caller's.
        spelled = storedPath(root, parts);
        return kSuccess;
    });
    if (r == kSuccess)
        out = Key(hive_, std::move(spelled), access);
    return r;
}

// Tries open first and changes the tree only when the key is missing. disposition may be null, and
// like out it is set on success alone.
Result Key::create(std::string_view subKey, uint32_t access, Key& out, Disposition* disposition,
                   Lifetime lifetime) const {
    detail::setLastMessage(std::string());  // a message tells of this call only
    if (!open_)
        return kInvalidParameter;
    std::vector<std::string> parts;
    if (!fullPath(path_, subKey, &parts))
        return kInvalidParameter;
    access &= kAllAccess;
    const std::size_t own = depth(path_);

    // Most creates find the key there already; that needs no lock and no right to write.
    Key existing;
    Result r = open(subKey, access, existing);
    if (r == kSuccess) {
        if (disposition)
            *disposition = Disposition::OpenedExisting;
        out = existing;
        return kSuccess;
    }
    // Only a missing sub key leads on to creation. A deleted own key or a refused write access is
    // returned as it is.
    if (r != kFileNotFound)
        return r;
    // Asked for at this point because opening an existing key does not need the right to create.
    if (!(access_ & kCreateSubKey))
        return kAccessDenied;
    if (detail::isReadOnly(hive_))
        return kAccessDenied;

    bool created = false;
    std::string spelled;
    // The path is walked again because the tree may have changed since the open above. If the key
    // has appeared meanwhile, nothing is added and the result is OpenedExisting.
    r = detail::withHive(hive_, true, [&](Node& root) {
        Node* n = &root;
        std::size_t i = 0;
        // Afterwards i is the number of components that exist and n is the deepest of them. With A
        // present in A\B\C, i is 1 and the loop below adds B and C.
        for (; i < parts.size(); ++i) {
            Node* c = n->child(parts[i]);
            if (!c)
                break;
            n = c;
        }
        // The walk ended inside the handle's own path, so that key is gone. It must not be made
        // again as a side effect.
        if (i < own)
            return kKeyDeleted;
        if (i < parts.size()) {
            // Checked before the first addChild, so a refusal leaves no half-made path behind.
            if (lifetime == Lifetime::Persistent && n->isVolatile)
                return kChildMustBeVolatile;
            // Missing keys in between get the same lifetime as the last one.
            for (; i < parts.size(); ++i)
                n = n->addChild(parts[i], lifetime == Lifetime::Volatile);
            created = true;
        }
        spelled = storedPath(root, parts);
        return kSuccess;
    });
    if (r != kSuccess)
        return r;
    if (disposition)
        *disposition = created ? Disposition::CreatedNew : Disposition::OpenedExisting;
    out = Key(hive_, std::move(spelled), access);
    return kSuccess;
}

namespace {

// Runs op on the handle's own node, giving kKeyDeleted when it is gone.
template <class Op>
Result onNode(Hive hive, const std::string& path, bool write, Op op) {
    std::vector<std::string_view> parts;
    detail::splitPath(path, &parts);
    return detail::withHive(hive, write, [&](Node& root) -> Result {
        Node* n = detail::find(root, parts);
        if (!n)
            return kKeyDeleted;
        return op(*n);
    });
}

// Puts the lowest byte first whatever the byte order of the machine: 0x12345678 becomes 78 56 34
// 12. readDword does the reverse.
std::string dwordBytes(uint32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

}  // namespace

// The typed setters below end here, so the checks of handle, name, size and rights stand in one
// place. Bad parameters are reported before missing rights.
Result Key::setValue(std::string_view name, uint32_t type, std::string_view bytes) const {
    detail::setLastMessage(std::string());  // a message tells of this call only
    if (!open_ || !detail::validValueName(name))
        return kInvalidParameter;
    // This limit keeps the length of a value set here within the uint32_t sizes that queryValue
    // and info report.
    if (bytes.size() > 0x7FFFFFFF)
        return kInvalidParameter;
    if (!(access_ & kSetValue) || detail::isReadOnly(hive_))
        return kAccessDenied;
    return onNode(hive_, path_, true, [&](Node& n) {
        // An existing value is changed in place and so keeps its name and its index for enumValue.
        // A new one goes to the end.
        if (Value* v = n.value(name)) {
            v->type = type;
            v->data.assign(bytes);
        } else {
            n.values.push_back(Value{std::string(name), type, std::string(bytes)});
        }
        return kSuccess;
    });
}

Result Key::setText(std::string_view name, std::string_view text) const {
    detail::setLastMessage(std::string());  // a message tells of this call only
    // The stored data include the final NUL, so "ab" takes 3 bytes. That NUL counts in queryValue
    // and against maxBytes in readText.
    std::string bytes(text);
    bytes.push_back('\0');
    return setValue(name, kTypeText, bytes);
}

Result Key::setDword(std::string_view name, uint32_t value) const {
    detail::setLastMessage(std::string());  // a message tells of this call only
    return setValue(name, kTypeDword, dwordBytes(value));
}

Result Key::setBinary(std::string_view name, std::string_view bytes) const {
    detail::setLastMessage(std::string());  // a message tells of this call only
    return setValue(name, kTypeBinary, bytes);
}

Result Key::setMultiText(std::string_view name, const std::vector<std::string>& texts) const {
    detail::setLastMessage(std::string());  // a message tells of this call only
    std::string bytes;
    for (const auto& t : texts) {
        // An empty text would look like the end of the list to readMultiText, and a NUL inside a
        // text would split it in two.
        if (t.empty() || t.find('\0') != std::string::npos)
            return kInvalidParameter;
        bytes += t;
        bytes.push_back('\0');
    }
    // One more NUL closes the list: {"ab", "c"} is stored as ab, NUL, c, NUL, NUL, which is 6
    // bytes. An empty list is a single NUL.
    bytes.push_back('\0');
    return setValue(name, kTypeMultiText, bytes);
}

// The other value readers build on this one and take its checks from it. Either output may be
// null, and both are left alone on failure. A missing value gives kFileNotFound, a missing key
// kKeyDeleted.
Result Key::readValue(std::string_view name, uint32_t* type, std::string* bytes) const {
    detail::setLastMessage(std::string());  // a message tells of this call only
    if (!open_)
        return kInvalidParameter;
    if (!(access_ & kQueryValue))
        return kAccessDenied;
    return onNode(hive_, path_, false, [&](Node& n) {
        const Value* v = n.value(name);
        if (!v)
            return kFileNotFound;
        if (type)
            *type = v->type;
        if (bytes)
            *bytes = v->data;
        return kSuccess;
    });
}

// With data null it reports type and size only, so a caller can ask for the size first. With data
// given, *size is the capacity on entry and the stored length on return.
Result Key::queryValue(std::string_view name, uint32_t* type, void* data, uint32_t* size) const {
    detail::setLastMessage(std::string());  // a message tells of this call only
    if (data && !size)
        return kInvalidParameter;
    uint32_t t = 0;
    std::string bytes;
    if (Result r = readValue(name, &t, &bytes))
        return r;
    if (type)
        *type = t;
    const auto stored = static_cast<uint32_t>(bytes.size());
    if (data) {
        // Nothing is copied when the buffer is too small. With *size 4 and 10 bytes stored, *size
        // becomes 10 and the result is kMoreData; type has been set by then.
        if (*size < stored) {
            *size = stored;
            return kMoreData;
        }
        if (stored)
            std::memcpy(data, bytes.data(), stored);
    }
    if (size)
        *size = stored;
    return kSuccess;
}

Result Key::readText(std::string_view name, std::string* text, uint32_t maxBytes,
                     TypeRule rule) const {
    detail::setLastMessage(std::string());  // a message tells of this call only
    uint32_t type = 0;
    std::string bytes;
    if (Result r = readValue(name, &type, &bytes))
        return r;
    // Under the other rule the bytes of any type are taken as text.
    if (rule == TypeRule::RequireText && type != kTypeText)
        return kUnsupportedType;
    // The limit applies to the stored bytes, before the cut at the NUL: "abc" with its NUL needs
    // maxBytes of at least 4.
    if (bytes.size() > maxBytes)
        return kMoreData;
    // The text ends at the first NUL. Data without one are taken whole.
    auto nul = bytes.find('\0');
    if (nul != std::string::npos)
        bytes.resize(nul);
    if (text)
        *text = std::move(bytes);
    return kSuccess;
}

Result Key::readDword(std::string_view name, uint32_t* value) const {
    detail::setLastMessage(std::string());  // a message tells of this call only
    uint32_t type = 0;
    std::string bytes;
    if (Result r = readValue(name, &type, &bytes))
        return r;
    // Both the type and the length are tested, since setValue accepts any length for any type and
    // the loop below reads exactly 4 bytes.
    if (type != kTypeDword || bytes.size() != 4)
        return kUnsupportedType;
    uint32_t v = 0;
    // Goes from the highest byte down. The cast to unsigned char keeps a byte such as 0xFF from
    // being sign-extended into the upper bits.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    if (value)
        *value = v;
    return kSuccess;
}

Result Key::readMultiText(std::string_view name, std::vector<std::string>* texts) const {
    detail::setLastMessage(std::string());  // a message tells of this call only
    uint32_t type = 0;
    std::string bytes;
    if (Result r = readValue(name, &type, &bytes))
        return r;
    if (type != kTypeMultiText)
        return kUnsupportedType;
    std::vector<std::string> out;
    std::size_t start = 0;
    // For ab, NUL, c, NUL, NUL the starts are 0, 3 and 5; at 5 the NUL is found at once and the
    // list ends.
    while (start < bytes.size()) {
        std::size_t nul = bytes.find('\0', start);
        // A last text without its NUL is still taken. start then moves past the end, which stops
        // the loop.
        if (nul == std::string::npos)
            nul = bytes.size();
        if (nul == start)
            break;  // the empty text that ends the list
        out.push_back(bytes.substr(start, nul - start));
        start = nul + 1;
    }
    if (texts)
        *texts = std::move(out);
    return kSuccess;
}

Result Key::info(KeyInfo* info) const {
    detail::setLastMessage(std::string());  // a message tells of this call only
    if (!open_)
        return kInvalidParameter;
    if (!(access_ & kQueryValue))
        return kAccessDenied;
    // The figures are collected in a local and copied out at the end, so all of them describe one
    // state of the key. Lengths are in bytes; names have no terminator, while the data of a text
    // include the stored NUL.
    return onNode(hive_, path_, false, [&](Node& n) {
        KeyInfo k;
        k.subKeys = static_cast<uint32_t>(n.children.size());
        k.values = static_cast<uint32_t>(n.values.size());
        for (const auto& [name, c] : n.children) {
            k.maxSubKeyNameLength =
                std::max(k.maxSubKeyNameLength, static_cast<uint32_t>(name.size()));
        }
        for (const auto& v : n.values) {
            k.maxValueNameLength =
                std::max(k.maxValueNameLength, static_cast<uint32_t>(v.name.size()));
            k.maxValueDataSize = std::max(k.maxValueDataSize, static_cast<uint32_t>(v.data.size()));
        }
        if (info)
            *info = k;
        return kSuccess;
    });
}

// Indexes follow the order of the children and are not tied to a key. Deleting a sub key moves the
// later ones down by one, so a caller that deletes while enumerating should start again at 0 or go
// from the end.
Result Key::enumKey(uint32_t index, std::string* name) const {
    detail::setLastMessage(std::string());  // a message tells of this call only
    if (!open_)
        return kInvalidParameter;
    if (!(access_ & kEnumerateSubKeys))
        return kAccessDenied;
    return onNode(hive_, path_, false, [&](Node& n) {
        // Must come before the advance, which may not step beyond the end.
        if (index >= n.children.size())
            return kNoMoreItems;
        auto it = n.children.begin();
        std::advance(it, index);
        // Gives the spelling held in the node and not the key under which the map files it.
        if (name)
            *name = it->second->name;
        return kSuccess;
    });
}

// Goes by the order in which values were added. Replacing a value leaves the indexes alone, while
// deleting one moves the later values down. This needs kQueryValue and not the right to enumerate
// sub keys.
Result Key::enumValue(uint32_t index, std::string* name, uint32_t* type, std::string* data) const {
    detail::setLastMessage(std::string());  // a message tells of this call only
    if (!open_)
        return kInvalidParameter;
    if (!(access_ & kQueryValue))
        return kAccessDenied;
    return onNode(hive_, path_, false, [&](Node& n) {
        if (index >= n.values.size())
            return kNoMoreItems;
        const Value& v = n.values[index];
        if (name)
            *name = v.name;
        if (type)
            *type = v.type;
        if (data)
            *data = v.data;
        return kSuccess;
    });
}

Result Key::deleteValue(std::string_view name) const {
    detail::setLastMessage(std::string());  // a message tells of this call only
    if (!open_)
        return kInvalidParameter;
    if (!(access_ & kSetValue) || detail::isReadOnly(hive_))
        return kAccessDenied;
    return onNode(hive_, path_, true, [&](Node& n) {
        for (auto it = n.values.begin(); it != n.values.end(); ++it) {
            if (detail::sameName(it->name, name)) {
                n.values.erase(it);
                // Returns at once because erase has made the iterator invalid.
                return kSuccess;
            }
        }
        return kFileNotFound;
    });
}

namespace {

// Shared by deleteKey and deleteTree; tree says whether a key with sub keys may go. An empty
// subKey is refused, so a handle cannot delete its own key through this.
Result removeKey(bool open, Hive hive, const std::string& path, std::string_view subKey,
                 bool tree) {
    if (!open || subKey.empty())
        return kInvalidParameter;
    std::vector<std::string> parts;
    if (!fullPath(path, subKey, &parts))
        return kInvalidParameter;
    // Tests the joined path, so the result is the same whether Classes is named from a handle on
    // SOFTWARE or the full path is given from the root.
    if (isPredefined(hive, parts))
        return kAccessDenied;
    if (detail::isReadOnly(hive))
        return kAccessDenied;
    const std::size_t own = depth(path);
    return detail::withHive(hive, true, [&](Node& root) {
        std::vector<std::string_view> v = views(parts);
        if (!detail::find(root, prefix(v, own))) {
            return kKeyDeleted;
        }
        // The node is removed from its parent's children, so the parent is needed as well. For a
        // handle of depth 1 and sub path A\B, the first component is the own key, the first two
        // are the parent, and B is the target.
        Node* parent = detail::find(root, prefix(v, v.size() - 1));
        Node* target = parent ? parent->child(v.back()) : nullptr;
        if (!target)
            return kFileNotFound;
        // Only sub keys stand in the way; a key that still has values can be deleted.
        if (!tree && !target->children.empty())
            return kAccessDenied;
        // Removing this one entry takes everything below the key out of the tree too, so
        // deleteTree needs no walk.
        parent->children.erase(parent->children.find(v.back()));
        return kSuccess;
    });
}

}  // namespace

Result Key::deleteKey(std::string_view subKey) const {
    detail::setLastMessage(std::string());  // a message tells of this call only
    return removeKey(open_, hive_, path_, subKey, false);
}

Result Key::deleteTree(std::string_view subKey) const {
    detail::setLastMessage(std::string());  // a message tells of this call only
    return removeKey(open_, hive_, path_, subKey, true);
}

// Prefers the message left by the last call. Call it right after the failure, because the next
// operation on a handle clears that message. A code without a known text ends up as "registry
// error " and its number.
std::string failureText(Result code) {
    std::string text = lastMessage();
    if (text.empty())
        text = systemMessage(code);
    if (text.empty())
        text = "registry error " + std::to_string(code);
    return text;
}

std::string systemMessage(Result code) {
    switch (code) {
        case kSuccess:
            return "The operation completed successfully.";
        case kFileNotFound:
            return "The system cannot find the file specified.";
        case kAccessDenied:
            return "Access is denied.";
        case kOutOfMemory:
            return "Not enough storage is available to complete this operation.";
        case kInvalidParameter:
            return "The parameter is incorrect.";
        case kDiskFull:
            return "There is not enough space on the disk.";
        case kMoreData:
            return "More data is available.";
        case kNoMoreItems:
            return "No more data is available.";
        case kRegistryCorrupt:
            return "The registry is corrupted.";
        case kRegistryIoFailed:
            return "An I/O operation initiated by the registry failed unrecoverably.";
        case kKeyDeleted:
            return "Illegal operation attempted on a registry key that has been marked for "
                   "deletion.";
        case kChildMustBeVolatile:
            return "Cannot create a stable subkey under a volatile parent key.";
        case kUnsupportedType:
            return "The data type is not supported.";
        // The empty text tells failureText that the code is unknown here, so a new Result code
        // needs its own case to get a readable message.
        default:
            return "";
    }
}

}  // namespace platform::registry
