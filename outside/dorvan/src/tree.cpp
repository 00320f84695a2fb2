// A walkable copy of one type tree: pre-order walk, current node, array copies and grafts.
#include "tree.h"

#include <cstring>
#include <span>

namespace dorvan {

namespace {

// Grafts and depth are bounded so that a type that refers to itself cannot grow without end.
constexpr int kMaxGrafts = 256;
constexpr size_t kMaxDepth = 96;

// The first byte ends up highest: 01 02 gives 258. The caller checks that the range lies inside
// the bytes, as nothing is checked here.
uint64_t readBigEndian(std::span<const uint8_t> bytes, uint32_t offset, uint32_t size) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < size; ++i)
        v = (v << 8) | bytes[offset + i];
    return v;
}

// Flipping the sign bit and subtracting it again carries it upwards: for 16 bits, 0xFFFE becomes
// 0x7FFE, and less 0x8000 that is -2. `bits` must be at least 1.
int64_t signExtend(uint64_t v, uint32_t bits) {
    if (bits >= 64)
        return static_cast<int64_t>(v);
    uint64_t sign = uint64_t{1} << (bits - 1);
    v &= (sign << 1) - 1;
    return static_cast<int64_t>((v ^ sign) - sign);
}

// Decodes a leaf's value from raw bytes; false when the bytes do not reach it.
bool decodeLeaf(const Node& n, uint32_t offset, std::span<const uint8_t> raw, int64_t& iv,
                double& dv) {
    uint32_t size = n.size;
    // A refused leaf leaves `iv` and `dv` alone, so applyOverride keeps the limit the node already
    // had.
    if (n.generic || size == 0 || offset + size > raw.size())
        return false;
    if (isScalarKind(n.kind)) {
        uint64_t v = readBigEndian(raw, offset, size);
        iv = isSignedKind(n.kind) ? signExtend(v, size * 8) : static_cast<int64_t>(v);
        return true;
    }
    switch (n.kind) {
        case 7:
            iv = static_cast<int8_t>(raw[offset]);
            return true;
        case 11: {
            // `bit` counts from the top of the byte. With bit 1 and width 3, the byte 0x50 is
            // shifted right by 4 and masked to 5, which signExtend turns into -3 if the field is
            // signed.
            uint32_t v = (raw[offset] >> (8 - n.bit - n.width)) & ((1u << n.width) - 1);
            iv = n.isSigned ? signExtend(v, n.width) : v;
            return true;
        }
        case 12: {
            // The bytes are put in order as an integer first, then the bit pattern is copied; a
            // cast would convert the number instead. The result goes to `dv`, not `iv`.
            uint32_t bits = static_cast<uint32_t>(readBigEndian(raw, offset, 4));
            float f;
            std::memcpy(&f, &bits, 4);
            dv = f;
            return true;
        }
        case 16: {
            uint64_t bits = readBigEndian(raw, offset, 8);
            std::memcpy(&dv, &bits, 8);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

size_t treeDepth(const Node& node) {
    // Recursion as deep as the tree, which the reader and the graft limit bound.
    size_t deepest = 0;
    for (const Node& c : node.children) {
        const size_t d = treeDepth(c);
        if (d > deepest)
            deepest = d;
    }
    return deepest + 1;
}

namespace {

// The node of `to` that stands where `target` stands in `from`, a tree of the same shape.
Node* counterpart(const Node& from, Node& to, const Node* target) {
    // Nodes are told apart by address, not by content. Passing one tree as both `from` and `to`
    // therefore turns a const pointer into the tree into a writable one, as graft does.
    if (&from == target)
        return &to;
    // Both child lists are indexed together, so this must run before either tree is changed.
    for (size_t i = 0; i < from.children.size(); ++i)
        if (Node* found = counterpart(from.children[i], to.children[i], target))
            return found;
    return nullptr;
}

uint32_t countNodes(const Node& node) {
    uint32_t count = 1;
    for (const Node& c : node.children)
        count += countNodes(c);
    return count;
}

}  // namespace

// Taking the address of own_ before it is built is fine, as nothing reads through root_ until
// reset runs in the body.
TypeTree::TypeTree(Node root) : root_(&own_), own_(std::move(root)), owned_(true) {
    reset();
}

TypeTree::TypeTree(const Node* shared) : root_(shared) {
    reset();
}

void TypeTree::assign(const Node* shared) {
    // Any owned copy is emptied first, so `shared` must not point into it.
    release();
    root_ = shared;
    // The graft limit counts per assigned tree, not over the life of the object.
    grafts_ = 0;
    reset();
}

void TypeTree::release() {
    if (owned_) {
        own_ = Node{};
        owned_ = false;
    }
    // The walk's stack is not cleared here and may still point at dropped nodes; assign clears it
    // through reset before the tree is read again.
    root_ = nullptr;
}

void TypeTree::own() {
    if (owned_)
        return;
    // The old root is kept because counterpart finds each node by its address in the shared tree.
    const Node* shared = root_;
    own_ = *shared;
    root_ = &own_;
    owned_ = true;
    // Every waiting node is moved over, so a walk that is half done goes on in the copy from the
    // same place.
    for (Pending& p : pending_)
        p.node = counterpart(*shared, own_, p.node);
    if (current_.node)
        current_.node = counterpart(*shared, own_, current_.node);
}

uint32_t TypeTree::nodeCount() const {
    return countNodes(*root_);
}

void TypeTree::reset() {
    // The stack and the current name keep their room from walk to walk.
    pending_.clear();
    // The root starts at offset 0, and pushChildren adds each node's own offset to its parent's.
    pending_.push_back({root_, 0, false, {}});
    hasCurrent_ = false;
    current_.node = nullptr;
    current_.offset = 0;
    current_.name.clear();
    childBase_ = 0;
}

// Children are pushed last to first, so the first is at the back of the stack and next() reads it,
// with all below it, before its siblings.
void TypeTree::pushChildren(const Step& step, uint32_t arrayMode) {
    const Node* n = step.node;
    if (n->generic || n->children.empty())
        return;
    if (n->kind == VESK_NODE_ARRAY) {
        const Node* element = &n->children.front();
        if (arrayMode == 1) {
            // Each index gets its own offset and name: an array "a" at offset 8 with three
            // elements of size 4 gives a[0] at 8, a[1] at 12 and a[2] at 16. A count of 0 pushes
            // nothing, whereas the other mode still pushes the element.
            for (uint32_t i = n->count; i-- > 0;)
                pending_.push_back({element, step.offset + i * element->size, true,
                                    step.name + "[" + std::to_string(i) + "]"});
        } else {
            pending_.push_back({element, step.offset, false, {}});
        }
        return;
    }
    // Members of a union all start where the union starts.
    bool isUnion = n->kind == VESK_NODE_UNION;
    for (size_t i = n->children.size(); i-- > 0;) {
        const Node* c = &n->children[i];
        pending_.push_back({c, step.offset + (isUnion ? 0 : c->offset), false, {}});
    }
}

bool TypeTree::next() {
    if (pending_.empty()) {
        hasCurrent_ = false;
        return false;
    }
    // The reference dies with pop_back, so node, offset and name are taken out before it.
    Pending& p = pending_.back();
    current_.node = p.node;
    current_.offset = p.offset;
    if (p.ownName)
        current_.name.swap(p.name);
    else
        current_.name.assign(p.node->name);
    pending_.pop_back();
    hasCurrent_ = true;
    // Taken after the pop and before the push: setArrayMode cuts the stack back to this size to
    // remove just this node's children.
    childBase_ = pending_.size();
    pushChildren(current_, 0);
    return true;
}

void TypeTree::setArrayMode(uint32_t mode) {
    if (!hasCurrent_ || current_.node->kind != VESK_NODE_ARRAY || current_.node->generic)
        return;
    // next() has already pushed the element once; those entries go before the children are pushed
    // in the wanted mode. This only fits while the array is still the current node.
    pending_.resize(childBase_);
    pushChildren(current_, mode);
}

VeskErrorCode TypeTree::find(std::string_view path) {
    // Starting over first means that a path that is not found leaves the walk before the root.
    reset();
    const Node* target = root_;
    if (!path.empty()) {
        size_t pos = 0;
        // The `<=` lets a path ending in a dot yield an empty last component, which is refused
        // like the one in "a..b".
        while (pos <= path.size()) {
            size_t dot = path.find('.', pos);
            if (dot == std::string_view::npos)
                dot = path.size();
            std::string_view comp = path.substr(pos, dot - pos);
            pos = dot + 1;
            if (comp.empty() || comp.find('[') != std::string_view::npos)
                return VESK_ERR_NOT_FOUND;
            // A component after an array names a member of its element.
            while (!target->generic && target->kind == VESK_NODE_ARRAY && !target->children.empty())
                target = &target->children.front();
            if (target->generic ||
                (target->kind != VESK_NODE_STRUCT && target->kind != VESK_NODE_UNION))
                return VESK_ERR_NOT_FOUND;
            // Where siblings share a name, the first one is taken.
            const Node* found = nullptr;
            for (const Node& c : target->children) {
                if (c.name == comp) {
                    found = &c;
                    break;
                }
            }
            if (!found)
                return VESK_ERR_NOT_FOUND;
            target = found;
            // A path that ends at an array stops at the array itself; its element is entered only
            // for a further component.
            if (dot == path.size())
                break;
        }
    }
    // Only arrays read once per index use a step's name for their children, and this walk
    // reads each array once: the steps it passes need none.
    Step passed;
    // Passed nodes are expanded as next() would do, so the target's later siblings still wait
    // below it. The target itself stays at the back, unread.
    while (!pending_.empty() && pending_.back().node != target) {
        passed.node = pending_.back().node;
        passed.offset = pending_.back().offset;
        pending_.pop_back();
        pushChildren(passed, 0);
    }
    if (pending_.empty()) {
        reset();
        return VESK_ERR_NOT_FOUND;
    }
    return VESK_OK;
}

VeskErrorCode TypeTree::graft(const Node& referenced) {
    if (!hasCurrent_)
        return VESK_ERR_BAD_SEQUENCE;
    const Node* at = current_.node;
    if (at->generic || at->kind != VESK_NODE_REFERENCE)
        return VESK_ERR_BAD_SEQUENCE;
    // The sizes must agree because the nodes around the reference keep their offsets.
    if (referenced.size != at->size || grafts_ >= kMaxGrafts)
        return VESK_ERR_TYPE_TREE;
    // The whole tree's depth is counted, not that of the reference, so the check can refuse early:
    // 90 and 7 make 97 and fail even for a reference just below the root.
    if (treeDepth(*root_) + treeDepth(referenced) > kMaxDepth)
        return VESK_ERR_TYPE_TREE;
    // This moves current_.node into the copy, which the next line relies on to find the writable
    // node.
    own();
    Node* ref = counterpart(own_, own_, current_.node);
    Node copy = referenced;
    // Name and offset belong to the place in the parent, not to the type put there.
    copy.name = ref->name;
    copy.offset = ref->offset;
    // Index 0 counts as unset: what the reference sets wins, and otherwise the referenced node's
    // value stays.
    if (ref->ns.index != 0)
        copy.ns = ref->ns;
    if (ref->cs.index != 0)
        copy.cs = ref->cs;
    if (ref->us.index != 0)
        copy.us = ref->us;
    *ref = std::move(copy);
    ++grafts_;
    // The walk's pointers may now point into replaced nodes; callers scan again.
    pending_.clear();
    // After success there is no current node and nothing to read until reset or find is called.
    hasCurrent_ = false;
    current_.node = nullptr;
    current_.offset = 0;
    current_.name.clear();
    return VESK_OK;
}

// Only limits of leaves change, never the shape, so the walk's position stays good.
void TypeTree::applyOverride(const std::span<const uint8_t>* min,
                             const std::span<const uint8_t>* max) {
    own();
    // The walk's room of the last override is kept for the next.
    std::vector<Overridden>& stack = overridden_;
    stack.clear();
    stack.push_back({&own_, 0});
    while (!stack.empty()) {
        Overridden it = stack.back();
        stack.pop_back();
        Node* n = it.n;
        if (!n->generic && !n->children.empty()) {
            bool isUnion = n->kind == VESK_NODE_UNION;
            bool isArray = n->kind == VESK_NODE_ARRAY;
            // An array's element is read at the array's own offset, so the limits of all indices
            // come from the first element's bytes.
            for (Node& c : n->children)
                stack.push_back({&c, it.offset + ((isUnion || isArray) ? 0 : c.offset)});
            continue;
        }
        int64_t iv = 0;
        double dv = 0;
        // Minimum and maximum are decoded independently: raw bytes too short for one leaf leave
        // just that limit as it was.
        if (min && decodeLeaf(*n, it.offset, *min, iv, dv)) {
            if (n->kind == VESK_NODE_FLOAT || n->kind == VESK_NODE_DOUBLE)
                n->fmin = dv;
            else
                n->min = iv;
        }
        if (max && decodeLeaf(*n, it.offset, *max, iv, dv)) {
            if (n->kind == VESK_NODE_FLOAT || n->kind == VESK_NODE_DOUBLE)
                n->fmax = dv;
            else
                n->max = iv;
        }
    }
}

}  // namespace dorvan
