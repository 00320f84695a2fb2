// Helpers of the type-tree tests.
#include "tree_support.h"

#include "platform/base/format.h"
#include "quirram/model/types/aggregate.h"
#include "quirram/model/types/array_node.h"
#include "quirram/model/types/bitfield.h"
#include "quirram/model/types/enum_node.h"
#include "quirram/model/types/floats.h"
#include "quirram/model/types/reference.h"
#include "quirram/model/types/scalar.h"

namespace typestest {

using platform::base::format;

// Opens a type file for the life of an object, reads network variable types from it by index, and
// turns the resulting node trees into one-line text that tests can compare. The handle taken here
// serves each read and is closed by the destructor, while the id built from the path goes with
// every tree read. Describing a type starts at its root and recurses through array elements and
// aggregate members.
TypeFile::TypeFile(const std::string& path) {
    VeskOpenFile(path.c_str(), 3, 0, 0, &handle_);
    id_ = CId("80:00:00:00:00:00:00:00", path, 0);
}

TypeFile::~TypeFile() {
    if (handle_ != 0) {
        VeskCloseFile(handle_);
    }
}

bool TypeFile::readNvt(uint16_t index, drf::CType& type, std::string* err) const {
    VeskTypeTree tree = 0;
    // A nonzero result ends the read before `type` is touched, so the caller's object keeps its
    // earlier content.
    if (VeskGetNVT(handle_, index, &tree) != 0) {
        if (err != nullptr) {
            *err = "no such type";
        }
        return false;
    }
    return type.Read(nullptr, id_, tree, true, err);
}

std::string describe(const drf::CTypeNode& node) {
    // A leading "*" marks an array's element, so it can be told from a named member.
    std::string text = (node.IsArrayElement() ? "*" : "") + node.GetName() + "=";
    if (const auto* s = dynamic_cast<const drf::CScalar*>(&node)) {
        text += format("k%u(%lld..%lld", s->GetKind(), s->GetMinimum(), s->GetMaximum());
        if (s->HasInvalid()) {
            text += format(",inv=%lld", s->GetInvalid());
        }
        // The scale is printed only when it differs from 1/0/0: a node x of kind 2 gives
        // "x=k2(0..100)", and with scale 5, -1, 0 "x=k2(0..100,5/-1/0)".
        if (s->GetScaleA() != 1 || s->GetScaleB() != 0 || s->GetScaleC() != 0) {
            text += format(",%d/%d/%d", s->GetScaleA(), s->GetScaleB(), s->GetScaleC());
        }
        return text + ")";
    }
    if (const auto* u = dynamic_cast<const drf::CUnsignedInt64*>(&node)) {
        // Needs %llu, since limits above the signed 64-bit maximum would print as negative numbers
        // with %lld.
        text += format("u64(%llu..%llu", u->GetMinimum(), u->GetMaximum());
        if (u->HasInvalid()) {
            text += format(",inv=%llu", u->GetInvalid());
        }
        return text + ")";
    }
    if (const auto* e = dynamic_cast<const drf::CEnum*>(&node)) {
        return text + format("enum(%u:%u,%d..%d)", e->GetScope(), e->GetIndex(), e->GetMinimum(),
                             e->GetMaximum());
    }
    if (const auto* a = dynamic_cast<const drf::CArray*>(&node)) {
        return text + format("array(%u,", a->GetCount()) +
               (a->GetElement() ? describe(*a->GetElement()) : std::string("none")) + ")";
    }
    if (const auto* g = dynamic_cast<const drf::CAggregate*>(&node)) {
        text += format("%s%u{", g->IsUnion() ? "union" : "struct", g->GetMemberCount());
        const char* separator = "";
        // A null member still takes its place in the list, as in "p=struct2{a=k1(0..9);NULL}".
        for (const drf::NodePtr& m : g->GetMembers()) {
            text += separator + (m ? describe(*m) : std::string("NULL"));
            separator = ";";
        }
        return text + "}";
    }
    if (const auto* b = dynamic_cast<const drf::CBitfield*>(&node)) {
        return text + format("bitf(%u@%u,%s,%d..%d)", b->GetWidth(), b->GetOffset(),
                             b->IsSigned() ? "signed" : "unsigned", b->GetMinimum(),
                             b->GetMaximum());
    }
    if (const auto* f = dynamic_cast<const drf::CFloat*>(&node)) {
        // Nine significant digits tell any two floats apart; doubles need the seventeen used
        // below.
        return text + format("float(%.9G..%.9G)", f->GetMinimum(), f->GetMaximum());
    }
    if (const auto* d = dynamic_cast<const drf::CDoubleFloat*>(&node)) {
        return text + format("double(%.17G..%.17G)", d->GetMinimum(), d->GetMaximum());
    }
    if (const auto* r = dynamic_cast<const drf::CReference*>(&node)) {
        return text + format("ref(%u:%u)", r->GetScope(), r->GetIndex());
    }
    // A node that matches none of the casts still yields its name, followed by "?".
    return text + "?";
}

std::string describe(const drf::CType& type) {
    return type.GetRoot() ? describe(*type.GetRoot()) : std::string("(none)");
}

}  // namespace typestest
