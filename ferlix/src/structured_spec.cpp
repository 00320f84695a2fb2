// TEXT specs that show every field of a type, built from its type tree.
#include "structured_spec.h"

#include <climits>
#include <cstdio>
#include <new>

#include "dorvan/dorvan.h"
#include "ferlix/fmt_spec.h"
#include "ferlix/fmt_text.h"

namespace ferlix {
namespace {

// Sizes the name buffers and is also the length handed to each node read, so the two must change
// together.
constexpr uint32_t kNameBuffer = 128;
constexpr int32_t kNoSpec = 26;  // FMT_NO_FORMAT: nothing could be built
constexpr int32_t kUnknownBaseType = 18;

// Tells whether a walk may go on. Reading a node is stricter: only 22 means that a node was
// delivered, so those calls test for 22 themselves.
bool Good(int32_t status) {
    return status == 0 || status == 22;
}

// Walks the type tree depth first and appends to elements as it goes. The tree handle keeps the
// position: no call names a node, so each read takes the next one, and the order of the calls
// decides which node is handled. Elements are therefore in tree order, and a failed walk leaves a
// partial list that BuildStructuredSpec throws away.
struct Builder {
    uint32_t tree;
    bool decimal;
    fmtTextList elements;

    void Constant(const char* text) {
        auto element = std::make_unique<fmtTextConst>();
        element->SetText(text);
        elements.push_back(std::move(element));
    }

    // The last three parameters matter for bit fields only; other leaves keep the defaults of
    // unsigned, offset 0 and size 0.
    void Leaf(const std::string& path, eNVTType base, int32_t offset, int32_t minimum,
              int32_t maximum, bool bfSigned = false, int bfOffset = 0, int bfSize = 0) {
        std::unique_ptr<fmtText> leaf;
        // One flag decides for the whole tree, so a spec never mixes decimal and hex leaves.
        if (decimal) {
            leaf = std::make_unique<fmtTextDecimal>();
        } else {
            leaf = std::make_unique<fmtTextHex>();
        }
        leaf->SetFieldName(path);
        leaf->SetBaseType(base);
        leaf->SetOffset(offset);
        leaf->SetMin(minimum);
        leaf->SetMax(maximum);
        leaf->SetBfSigned(bfSigned);
        leaf->SetBfOffset(bfOffset);
        leaf->SetBfSize(bfSize);
        elements.push_back(std::move(leaf));
    }

    // Must follow directly on the read of the struct or union node, as the details call takes no
    // node. Three members give "{", first, ",", second, ",", third, "}"; a count of 0 gives "{"
    // and "}" alone.
    int32_t Members(const std::string& path, int32_t baseOffset) {
        Constant("{");
        uint16_t count = 0;
        int32_t status = VeskGetStructUnionDetails(tree, &count);
        for (uint16_t m = 0; m < count && Good(status); ++m) {
            status = Node(path, baseOffset);
            if (m + 1 < count) {
                Constant(",");
            }
        }
        if (Good(status)) {
            Constant("}");
        }
        return status;
    }

    // Reads one node and, through Members or the array case, everything below it. On return the
    // tree stands behind that whole subtree, which lets the caller's loop simply call again for
    // the next sibling.
    int32_t Node(std::string path, int32_t baseOffset) {
        uint32_t kind = 0;
        uint16_t nodeOffset = 0;
        char name[kNameBuffer] = {};
        uint32_t length = kNameBuffer;
        int32_t status = VeskReadTypeTreeNode(tree, &kind, &nodeOffset, nullptr, name, &length,
                                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        // A status of 0 also leaves here, with no element added; callers that test with Good then
        // carry on.
        if (status != 22) {
            return status;
        }
        path = name;
        // The sum is kept to 16 bits: 0x12 with a base of 0x100 gives 0x112.
        const int32_t offset = (nodeOffset + baseOffset) & 0xFFFF;
        // Starting at the full 32-bit range gives the leaf defined limits even where a details
        // call writes none.
        int32_t minimum = INT32_MIN;
        int32_t maximum = INT32_MAX;
        switch (kind) {
            case VESK_NODE_CHAR:
            case VESK_NODE_UCHAR:
            case VESK_NODE_SHORT:
            case VESK_NODE_USHORT:
            case VESK_NODE_LONG:
            case VESK_NODE_ULONG:
            case VESK_NODE_QUAD:
            case VESK_NODE_UQUAD:
                status = VeskGetScalarDetails(tree, &minimum, &maximum, nullptr, nullptr, nullptr);
                // The leaf is added before the status is looked at. That does no harm, since a bad
                // status ends the walk and the list is dropped with the builder.
                Leaf(path, static_cast<eNVTType>(kind), offset, minimum, maximum);
                return status;
            case VESK_NODE_ENUM:
                status = VeskGetEnumDetails(tree, nullptr, nullptr, &minimum, &maximum);
                Leaf(path, NVT_ENUM, offset, minimum, maximum);
                return status;
            case VESK_NODE_FLOAT:
            case VESK_NODE_DOUBLE:
                // Shown as the 32-bit integer of their first four bytes.
                Leaf(path, NVT_QUAD, offset, INT32_MIN, INT32_MAX);
                return status;
            case VESK_NODE_BITFIELD: {
                uint8_t width = 0;
                uint8_t bit = 0;
                int32_t isSigned = 0;
                status = VeskGetBitfieldDetails(tree, &width, &bit, &isSigned, &minimum, &maximum,
                                                nullptr, nullptr, nullptr);
                // Mind the order: the details call hands out width before bit, while Leaf takes
                // the bit offset before the size.
                Leaf(path, NVT_BITF, offset, minimum, maximum, isSigned != 0, bit, width);
                return status;
            }
            case VESK_NODE_ARRAY: {
                Constant("{");
                uint16_t count = 0;
                status = VeskGetArrayDetails(tree, 1, &count);
                for (uint16_t i = 0; i < count && Good(status); ++i) {
                    char element[kNameBuffer + 16];
                    std::snprintf(element, sizeof element, "%s[%d]", path.c_str(), i);
                    status = Node(element, 0);
                    if (!Good(status)) {
                        return status;
                    }
                    // Separators go between elements only: with a count of 3, i = 0 and i = 1 add
                    // a comma and i = 2 does not.
                    if (i + 1 < count) {
                        Constant(",");
                    }
                }
                if (Good(status)) {
                    Constant("}");
                }
                return status;
            }
            case VESK_NODE_STRUCT:
            case VESK_NODE_UNION:
                return Members(path, baseOffset);
            default:
                // This status is not Good, so one node of a kind not handled above fails the whole
                // build, not just its own field.
                return kUnknownBaseType;
        }
    }
};

}  // namespace

int32_t BuildStructuredSpec(int32_t typeIndex, uint32_t tree, std::unique_ptr<fmtSpec>* out,
                            bool decimal) {
    // Whatever the caller's pointer held is deleted first, so each failing return below leaves it
    // null.
    out->reset();
    try {
        uint16_t size = 0;
        int32_t status = VeskScanTypeTree(tree, &size, nullptr);
        uint32_t kind = 0;
        uint16_t offset = 0;
        char root[kNameBuffer] = {};
        uint32_t length = kNameBuffer;
        if (status == 0) {
            status = VeskReadTypeTreeNode(tree, &kind, &offset, nullptr, root, &length, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr);
        }
        if (status != 22) {
            // A tree without a first node builds nothing: that is a failure, not a success
            // without a spec.
            return status == 0 ? kNoSpec : status;
        }
        Builder builder{tree, decimal, {}};
        // The read above has already taken the root node. Scanning again puts the tree back to its
        // start, so that Node meets the root first and not its first member.
        status = VeskScanTypeTree(tree, nullptr, nullptr);
        if (Good(status)) {
            status = builder.Node(root, 0);
        }
        if (!Good(status)) {
            return status;
        }
        // The root node supplies both the spec's name and its kind. Only the low 16 bits of the
        // index are kept, so 0x10005 becomes 5.
        auto spec = std::make_unique<fmtSpecText>(
            root, typeIndex & 0xFFFF, 0, static_cast<eNVTType>(kind), std::move(builder.elements));
        // The size comes from the first scan; the second one passes null for it.
        spec->SetTypeSize(size);
        *out = std::move(spec);
        // Zero is returned only once the spec is in place, so a caller may take 0 to mean that out
        // is set.
        return 0;
    } catch (const std::bad_alloc&) {
        // Running out of memory anywhere in the walk is reported as a status and does not reach
        // the caller as an exception; the builder has freed its elements by then.
        out->reset();
        return kNoSpec;
    }
}

}  // namespace ferlix
