// The in-memory form of a hive.
#include "tree.h"

#include "platform/base/case.h"

namespace platform::registry::detail {

// Orders and finds the named keys and values of a hive's tree, and checks the paths that lead to
// them. splitPath() cuts a path at its backslashes, and find() follows the parts down from the
// root, one Node::child() lookup a level. The parts are views into the caller's path, so that text
// must outlive them.
bool NameLess::operator()(std::string_view a, std::string_view b) const noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(base::toUpperLatin1(a[i]));
        auto y = static_cast<unsigned char>(base::toUpperLatin1(b[i]));
        if (x != y)
            return x < y;
    }
    // With equal leading bytes the shorter name sorts first: "Soft" comes before "SOFTWARE".
    return a.size() < b.size();
}

bool sameName(std::string_view a, std::string_view b) noexcept {
    return base::equalsNoCase(a, b);
}

Node* Node::child(std::string_view n) const {
    auto it = children.find(n);
    return it == children.end() ? nullptr : it->second.get();
}

Value* Node::value(std::string_view n) {
    for (auto& v : values) {
        if (sameName(v.name, n))
            return &v;
    }
    return nullptr;
}

const Value* Node::value(std::string_view n) const {
    return const_cast<Node*>(this)->value(n);
}

// Call this only when child(n) is null: the map keeps an entry it already has, and the new node
// would be freed while raw still pointed at it.
Node* Node::addChild(std::string_view n, bool volatileKey) {
    auto node = std::make_unique<Node>();
    node->name = std::string(n);
    node->isVolatile = volatileKey;
    Node* raw = node.get();
    children.emplace(std::string(n), std::move(node));
    return raw;
}

// An empty path succeeds with no parts, which find() resolves to the root. A leading, trailing or
// doubled backslash makes an empty part and fails; parts may then still hold those accepted before
// it.
bool splitPath(std::string_view path, std::vector<std::string_view>* parts) {
    parts->clear();
    if (path.empty())
        return true;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = path.find('\\', start);
        std::string_view part = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part.size() > 255)
            return false;
        for (char c : part) {
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
        }
        parts->push_back(part);
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

bool validValueName(std::string_view name) {
    if (name.size() > 16383)
        return false;
    // The cast keeps bytes from 0x80 up from counting as negative, and so as control characters,
    // where char is signed.
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

Node* find(const Node& root, const std::vector<std::string_view>& parts) {
    const Node* n = &root;
    for (auto p : parts) {
        n = n->child(p);
        if (!n)
            return nullptr;
    }
    return const_cast<Node*>(n);
}

std::string joinPath(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty())
            out.push_back('\\');
        out += p;
    }
    return out;
}

}  // namespace platform::registry::detail
