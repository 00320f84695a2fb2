// Binding specs and text elements to the access library's type trees.
#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "dorvan/dorvan.h"
#include "ferlix/fmt_bind.h"
#include "ferlix/fmt_spec.h"
#include "ferlix/fmt_text.h"

namespace {

// Fills specs and text elements with what a type tree says of their field: base type, offset,
// size, range, scale and enumeration members. A bind first puts the access library's walk on the
// named field or the root through ReadField, and the detail calls then describe the node where the
// walk stands, so their order matters. Elements made of other elements pass the tree on to their
// parts and stop at the first error. Library statuses become iFmtCode through Mapped, while a type
// that an element cannot handle goes through Incompatible.
constexpr int32_t kWalkIncomplete = 22;

// kWalkIncomplete counts as success: the walk has not reached the end of the tree, but the node
// asked for was read and its values can be used.
bool Ok(int32_t status) {
    return status == 0 || status == kWalkIncomplete;
}

iFmtCode Mapped(int32_t status) {
    return static_cast<iFmtCode>(MapVeskStatus(0, status));
}

// The range test relies on the order of the enumerators from NVT_CHAR to NVT_ULONG; the two quad
// types are tested by name.
bool IsScalar(eNVTType t) {
    return (t >= NVT_CHAR && t <= NVT_ULONG) || t == NVT_QUAD || t == NVT_UQUAD;
}

bool IsByte(eNVTType t) {
    return t >= NVT_CHAR && t <= NVT_USHORT;
}

// The whole int32_t range is what stays in force when no detail call follows, as for a float under
// fmtSpecInt.
void ResetRange(fmtType& t) {
    t.SetMin(INT32_MIN);
    t.SetMax(INT32_MAX);
}

// Range and scale of a scalar node, then its invalid value.
int32_t ScalarDetails(fmtType& t, uint32_t tree) {
    int32_t lo = 0, hi = 0;
    int16_t a = 1, b = 0, c = 0;
    int32_t status = VeskGetScalarDetails(tree, &lo, &hi, &a, &b, &c);
    if (!Ok(status)) {
        return status;
    }
    t.SetMin(lo);
    t.SetMax(hi);
    t.SetScaleFactorMultiplier(a);
    t.SetScaleFactorExponent(b);
    t.SetScaleFactorAdder(c);
    uint8_t has = 0;
    int32_t invalid = 0;
    // The range and scale are already stored here and stay so if this call fails.
    status = VeskGetScalarInvalidValue(tree, &has, &invalid);
    if (Ok(status) && has != 0) {
        t.SetInvalidValue(invalid);
    }
    // Folds kWalkIncomplete into 0, so that callers such as fmtSpecReal can test for plain 0
    // before they use the range.
    return Ok(status) ? 0 : status;
}

int32_t EnumRange(fmtType& t, uint32_t tree) {
    int32_t lo = 0, hi = 0;
    // Only the range is wanted here; fmtTextEnum makes the same call itself to get the scope and
    // index of the set.
    int32_t status = VeskGetEnumDetails(tree, nullptr, nullptr, &lo, &hi);
    if (Ok(status)) {
        t.SetMin(lo);
        t.SetMax(hi);
    }
    return Ok(status) ? 0 : status;
}

int32_t BitfieldDetails(fmtType& t, uint32_t tree, bool withRange) {
    uint8_t width = 0, offset = 0;
    int32_t isSigned = 0, lo = 0, hi = 0;
    int16_t a = 1, b = 0, c = 0;
    int32_t status = VeskGetBitfieldDetails(tree, &width, &offset, &isSigned, &lo, &hi, &a, &b, &c);
    if (!Ok(status)) {
        return status;
    }
    t.SetBfSize(width);
    t.SetBfOffset(offset);
    t.SetBfSigned(isSigned != 0);
    // A condition passes false: it takes the place and sign of the bits and leaves range and scale
    // as they were.
    if (withRange) {
        t.SetMin(lo);
        t.SetMax(hi);
        t.SetScaleFactorMultiplier(a);
        t.SetScaleFactorExponent(b);
        t.SetScaleFactorAdder(c);
    }
    return 0;
}

// The range of a float or a double, read with the access-library call of that width.
template <typename Real>
int32_t RealDetails(fmtType& t, uint32_t tree, VeskErrorCode (*read)(VeskTypeTree, Real*, Real*)) {
    Real lo = 0, hi = 0;
    int32_t status = read(tree, &lo, &hi);
    if (Ok(status)) {
        t.SetFlMin(lo);
        t.SetFlMax(hi);
    }
    return Ok(status) ? 0 : status;
}

int32_t FloatDetails(fmtType& t, uint32_t tree) {
    return RealDetails(t, tree, VeskGetFloatDetails);
}

int32_t DoubleDetails(fmtType& t, uint32_t tree) {
    return RealDetails(t, tree, VeskGetDoubleFloatDetails);
}

// Positions the walk on the field (or the root) and reads its node; `size` (may be null) gets
// the whole type's size.
int32_t ReadField(const fmtType& t, uint32_t tree, uint32_t* kind, uint16_t* offset, uint16_t* size,
                  uint8_t* unitScope, uint32_t* unitIndex) {
    const bool field = !t.GetFieldName().empty();
    // A find positions the walk from the root by itself: a field that needs no size makes no
    // reset, each of which walks the whole tree in the access library.
    int32_t status = field && size == nullptr ? 0 : VeskScanTypeTree(tree, size, nullptr);
    // When the scan was skipped, status is the 0 it started with, so the find still runs. Without
    // a field name the scan has left the walk at the root, which is read next.
    if (Ok(status) && field) {
        status = VeskFindTypeTreeNode(tree, 0, t.GetFieldName().c_str());
    }
    if (Ok(status)) {
        status = VeskReadTypeTreeNode(tree, kind, offset, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, unitScope, unitIndex);
    }
    // Handed on as it came, kWalkIncomplete included, so callers test it with Ok and not against
    // 0.
    return status;
}

iFmtCode Incompatible(fmtType& t) {
    // Drops the type that the base read stored, so that t does not keep one it cannot handle.
    t.SetBaseType(NVT_NONE);
    return FMT_INCOMPATIBLE_SPEC;
}

// The numeric details of Decimal, Hex, Digit and (without bitfields) Float.
iFmtCode NumericDetails(fmtType& t, uint32_t tree, bool isFloat) {
    eNVTType b = t.GetBaseType();
    int32_t status = 0;
    if (IsScalar(b)) {
        status = ScalarDetails(t, tree);
    } else if (b == NVT_ENUM) {
        status = EnumRange(t, tree);
        // The float limits are copied only after a good read; otherwise GetMin and GetMax would
        // still give the values from before the call.
        if (isFloat && status == 0) {
            t.SetFlMin(t.GetMin());
            t.SetFlMax(t.GetMax());
        }
    } else if (b == NVT_BITF && !isFloat) {
        status = BitfieldDetails(t, tree, true);
    } else if (b == NVT_FLOAT) {
        status = FloatDetails(t, tree);
    } else if (b == NVT_DOUBLE) {
        status = DoubleDetails(t, tree);
    } else {
        return Incompatible(t);
    }
    return Mapped(status);
}

// The details of Char and Discrete: a one-byte scalar or an enumeration.
iFmtCode ByteOrEnumDetails(fmtType& t, uint32_t tree) {
    if (IsByte(t.GetBaseType())) {
        return Mapped(ScalarDetails(t, tree));
    }
    if (t.GetBaseType() == NVT_ENUM) {
        return Mapped(EnumRange(t, tree));
    }
    return Incompatible(t);
}

// The members of the selected set for the values first..last (inside -128..127), in value
// order, the first listed of a value standing for it: what asking for each value gives. The set
// is listed once instead, as most values of a range have no member.
iFmtCode AddSetMembers(fmtTextEnum& e, uint32_t file, int32_t first, int32_t last) {
    // The caller's clamping can leave an empty range: limits of 200..300 arrive as 200..127, and
    // nothing is added.
    if (first > last) {
        return FMT_OK;
    }
    uint16_t count = 0;
    int32_t status = VeskGetEnumMemberCount(file, &count);
    if (status != 0) {
        return Mapped(status);
    }
    // Of each value, the first member's name in names and the status of its reading.
    struct Taken {
        // An offset and not a pointer, because the names may move from room to spill, and spill
        // may reallocate as it grows.
        uint32_t at;
        uint32_t length;
        int32_t status;
    };
    // One slot for each int8_t value, at value + 128: -128 is slot 0 and 127 is slot 255. A slot
    // is unset until its bit in taken is set, so that bit must be tested before the slot is read.
    Taken byValue[256];
    std::bitset<256> taken;
    std::size_t members = 0;
    // The names one after another: a set's names mostly fit the room here.
    char room[2048];
    std::string spill;
    bool spilled = false;
    std::size_t used = 0;
    char name[260];
    // Members are numbered from 1. The counter is wider than count because a uint16_t would wrap
    // at 65535 and the loop would never end.
    for (uint32_t i = 1; i <= count; ++i) {
        int8_t value = 0;
        // Set anew for each member: the call takes the size of the buffer here and leaves the
        // length of the name in it.
        uint32_t length = sizeof name;
        status = VeskGetEnumMemberByIndex(file, static_cast<uint16_t>(i), &value, name, &length,
                                          nullptr, nullptr);
        // A truncated name is no reason to stop yet: the member may lie outside the range or
        // repeat a value already taken. Its status is kept and looked at in value order below.
        if (status != 0 && status != VESK_ERR_TRUNCATED) {
            return Mapped(status);
        }
        const std::size_t slot = static_cast<std::size_t>(value + 128);
        if (value < first || value > last || taken[slot]) {
            continue;
        }
        taken[slot] = true;
        byValue[slot] = Taken{static_cast<uint32_t>(used), length, status};
        // With 2040 bytes used, a name of 20 would end at 2060, past the 2048 of room: the 2040
        // bytes move to spill, and this name and the later ones are appended there. Offsets stay
        // the same across the move.
        if (!spilled && used + length > sizeof room) {
            spill.assign(room, used);
            spilled = true;
        }
        if (spilled) {
            spill.append(name, length);
        } else {
            std::memcpy(room + used, name, length);
        }
        used += length;
        ++members;
    }
    // Made only once the last name is in, as appending to spill could move its text. The batch
    // entries are views into this text, which lasts until the function returns.
    const std::string_view names = spilled ? std::string_view(spill) : std::string_view(room, used);
    // The members up to the first that did not read whole go in, as one batch: one a value at
    // most. Left uninitialized, as only the entries written are read.
    alignas(fmtTextEnum::MemberEntry) std::byte storage[256 * sizeof(fmtTextEnum::MemberEntry)];
    auto* batch = std::launder(reinterpret_cast<fmtTextEnum::MemberEntry*>(storage));
    std::size_t batched = 0;
    // Slots are visited in value order, whatever order the set lists them in. members counts those
    // still to come, so the loop ends after the last one and skips the rest of a wide range.
    for (int32_t v = first; v <= last && members > 0; ++v) {
        const std::size_t slot = static_cast<std::size_t>(v + 128);
        if (!taken[slot]) {
            continue;
        }
        const Taken& t = byValue[slot];
        // Members with lower values are still added before the error is returned; this one and
        // those above it are not.
        if (t.status != 0) {
            e.AddMembers(std::span(batch, batched));
            return Mapped(t.status);
        }
        std::construct_at(batch + batched++,
                          fmtTextEnum::MemberEntry{names.substr(t.at, t.length), v});
        --members;
    }
    e.AddMembers(std::span(batch, batched));
    return FMT_OK;
}

}  // namespace

fmtBindContext::~fmtBindContext() = default;

// Knows no root, which makes fmtSpecText::BindTypeTree scan the tree itself. Where the answer is
// true, kind and size must have been filled in, since they are then used without another read.
bool fmtBindContext::KnownRoot(uint32_t, uint32_t*, uint16_t*) {
    return false;
}

// Elements

iFmtCode fmtText::BindBase(uint32_t tree) {
    uint32_t kind = 0;
    uint16_t offset = 0;
    uint8_t unitScope = 255;
    uint32_t unitIndex = 0;
    int32_t status = ReadField(*this, tree, &kind, &offset, nullptr, &unitScope, &unitIndex);
    // Stored before the status is looked at, so a failed read also replaces the type left by an
    // earlier bind.
    SetBaseType(static_cast<eNVTType>(kind));
    if (Ok(status)) {
        SetOffset(offset);
        // The tree's unit is taken only when the element has none, so a unit already set wins.
        if (GetUnitMode() == PIDM_NONE && GetUnitIndex() == 0 && unitIndex != 0) {
            SetUnitMode(static_cast<ProgramIdMode>(unitScope));
            SetUnitIndex(static_cast<int32_t>(unitIndex));
        }
    }
    return Mapped(status);
}

iFmtCode fmtText::BindTypeTree(fmtBindContext&, uint32_t tree, int32_t) {
    return BindBase(tree);
}

iFmtCode fmtTextDecimal::BindTypeTree(fmtBindContext&, uint32_t tree, int32_t) {
    // Comes before the read, so that limits from an earlier bind do not outlast a failure or a
    // type without integer limits.
    ResetRange(*this);
    iFmtCode rc = BindBase(tree);
    return rc != FMT_OK ? rc : NumericDetails(*this, tree, false);
}

iFmtCode fmtTextFloat::BindTypeTree(fmtBindContext&, uint32_t tree, int32_t) {
    ResetRange(*this);
    iFmtCode rc = BindBase(tree);
    return rc != FMT_OK ? rc : NumericDetails(*this, tree, true);
}

iFmtCode fmtTextChar::BindTypeTree(fmtBindContext&, uint32_t tree, int32_t) {
    iFmtCode rc = BindBase(tree);
    if (rc != FMT_OK) {
        return rc;
    }
    return ByteOrEnumDetails(*this, tree);
}

iFmtCode fmtTextString::BindTypeTree(fmtBindContext&, uint32_t tree, int32_t) {
    iFmtCode rc = BindBase(tree);
    if (rc != FMT_OK) {
        return rc;
    }
    if (GetBaseType() != NVT_ARRAY) {
        return Incompatible(*this);
    }
    uint16_t bound = 0;
    int32_t status = VeskGetArrayDetails(tree, 0, &bound);
    if (!Ok(status)) {
        return Mapped(status);
    }
    SetArrayBound(bound);
    uint32_t kind = 0;
    // This read moves on from the array to the node of its element type. That kind is only
    // checked; the base type stays NVT_ARRAY.
    status = VeskReadTypeTreeNode(tree, &kind, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr);
    if (!Ok(status)) {
        return Mapped(status);
    }
    if (!IsByte(static_cast<eNVTType>(kind))) {
        return Incompatible(*this);
    }
    return FMT_OK;
}

// Constant text has no field to look up, so the tree is not touched.
iFmtCode fmtTextConst::BindTypeTree(fmtBindContext&, uint32_t, int32_t) {
    return FMT_OK;
}

iFmtCode fmtTextLocaleSeparator::BindTypeTree(fmtBindContext&, uint32_t, int32_t) {
    return FMT_OK;
}

iFmtCode fmtTextEnum::BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t) {
    ResetRange(*this);
    iFmtCode rc = BindBase(tree);
    // Tested ahead of rc, but a failed read still reports its own error and not a mismatch.
    if (GetBaseType() != NVT_ENUM) {
        return rc != FMT_OK ? rc : Incompatible(*this);
    }
    uint8_t scope = 0;
    uint16_t index = 0;
    int32_t lo = 0, hi = 0;
    int32_t status = VeskGetEnumDetails(tree, &scope, &index, &lo, &hi);
    // Here 0 and kWalkIncomplete mean different things, so Ok would not do: 0 says the tree ended
    // without naming a set, and the range stays as ResetRange left it. Only kWalkIncomplete leads
    // on to the members.
    if (status == 0) {
        return rc;  // no enumeration named: values print as numbers
    }
    if (status != kWalkIncomplete) {
        return rc != FMT_OK ? rc : Mapped(status);
    }
    SetMin(lo);
    SetMax(hi);
    uint32_t file = context.TypeFileFor(scope);
    if (file == 0) {
        SetBaseType(NVT_NONE);
        return FMT_ENUM_SCOPE_NOT_FOUND;
    }
    // The result of BindBase waits until here, so a missing type file is reported ahead of it.
    if (rc != FMT_OK) {
        return rc;
    }
    char name[260];
    uint32_t length = sizeof name;
    status = VeskSelectEnumSet(file, index, name, &length, nullptr, nullptr);
    // This status is accepted: the element is bound with its range but gets neither set name nor
    // members.
    if (status == 4) {
        return FMT_OK;
    }
    if (status != 0) {
        return Mapped(status);
    }
    SetEnumName(name);
    // Member values are int8_t and AddSetMembers has 256 slots, so the limits are cut to
    // -128..127: a range of -1..300 asks for -1..127.
    return AddSetMembers(*this, file, std::max(lo, -128), std::min(hi, 127));
}

iFmtCode fmtCondition::BindTypeTree(fmtBindContext&, uint32_t tree, int32_t) {
    uint32_t kind = 0;
    uint16_t offset = 0;
    int32_t status = ReadField(field_, tree, &kind, &offset, nullptr, nullptr, nullptr);
    auto base = static_cast<eNVTType>(kind);
    field_.SetBaseType(base);
    if (!Ok(status)) {
        return Mapped(status);
    }
    field_.SetOffset(offset);
    // Kinds outside 1..15 are turned away along with arrays, structures, unions and kind 14, so a
    // condition binds to a single value only.
    if (kind < 1 || kind > 15 || base == NVT_ARRAY || base == NVT_STRUCT || base == NVT_UNION ||
        kind == 14) {
        return Incompatible(field_);
    }
    if (base == NVT_BITF) {
        return Mapped(BitfieldDetails(field_, tree, false));
    }
    return FMT_OK;
}

iFmtCode fmtTextConditional::BindTypeTree(fmtBindContext& context, uint32_t tree,
                                          int32_t typeIndex) {
    if (condition_) {
        if (iFmtCode rc = condition_->BindTypeTree(context, tree, typeIndex); rc != FMT_OK) {
            return rc;
        }
    }
    // Both lists are bound whatever the condition, so an error in either one fails the whole
    // element.
    if (iFmtCode rc = BindList(trueList_, context, tree, typeIndex); rc != FMT_OK) {
        return rc;
    }
    return BindList(falseList_, context, tree, typeIndex);
}

iFmtCode fmtTextDate::BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex) {
    return BindList(digits_, context, tree, typeIndex);
}

iFmtCode fmtTextTime::BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex) {
    return BindList(digits_, context, tree, typeIndex);
}

iFmtCode BindList(fmtTextList& list, fmtBindContext& context, uint32_t tree, int32_t typeIndex) {
    // Elements before the failing one stay bound, those after it are not reached, and an empty
    // list succeeds.
    for (auto& e : list) {
        if (iFmtCode rc = e->BindTypeTree(context, tree, typeIndex); rc != FMT_OK) {
            return rc;
        }
    }
    return FMT_OK;
}

// Specs

iFmtCode fmtSpec::BindBase(uint32_t tree, int32_t typeIndex) {
    // Keeps the low 16 bits: 0x10005 is stored as 5.
    SetTypeIndex(typeIndex & 0xFFFF);
    uint32_t kind = 0;
    uint16_t offset = 0, size = 0;
    // Asking for the size makes ReadField scan the tree even when a field is named, so size is
    // that of the whole type and not of the field.
    int32_t status = ReadField(*this, tree, &kind, &offset, &size, nullptr, nullptr);
    SetBaseType(static_cast<eNVTType>(kind));
    if (Ok(status)) {
        SetOffset(offset);
    }
    fmtType::SetTypeSize(size);
    return Mapped(status);
}

iFmtCode fmtSpec::BindTypeTree(fmtBindContext&, uint32_t tree, int32_t typeIndex) {
    return BindBase(tree, typeIndex);
}

iFmtCode fmtSpecInt::BindTypeTree(fmtBindContext&, uint32_t tree, int32_t typeIndex) {
    iFmtCode rc = BindBase(tree, typeIndex);
    if (rc != FMT_OK) {
        return rc;
    }
    eNVTType b = GetBaseType();
    if (IsScalar(b)) {
        return Mapped(ScalarDetails(*this, tree));
    }
    if (b == NVT_ENUM) {
        return Mapped(EnumRange(*this, tree));
    }
    if (b == NVT_FLOAT || b == NVT_DOUBLE) {
        // A real field gives no integer limits, so the full range replaces any from an earlier
        // bind.
        ResetRange(*this);
        return FMT_OK;
    }
    return Incompatible(*this);
}

iFmtCode fmtSpecDiscrete::BindTypeTree(fmtBindContext&, uint32_t tree, int32_t typeIndex) {
    iFmtCode rc = BindBase(tree, typeIndex);
    if (rc != FMT_OK) {
        return rc;
    }
    return ByteOrEnumDetails(*this, tree);
}

iFmtCode fmtSpecReal::BindTypeTree(fmtBindContext&, uint32_t tree, int32_t typeIndex) {
    iFmtCode rc = BindBase(tree, typeIndex);
    if (rc != FMT_OK) {
        return rc;
    }
    ResetRange(*this);
    eNVTType b = GetBaseType();
    int32_t status = 0;
    // Narrower than fmtSpecInt: NVT_UQUAD and NVT_DOUBLE end as incompatible here.
    if ((b >= NVT_CHAR && b <= NVT_ULONG) || b == NVT_QUAD || b == NVT_ENUM) {
        status = b == NVT_ENUM ? EnumRange(*this, tree) : ScalarDetails(*this, tree);
        if (status == 0) {
            // Must follow the detail call, which stores the integer limits that are scaled here.
            SetFlMin(ScaleData(GetMin()));
            SetFlMax(ScaleData(GetMax()));
        }
    } else if (b == NVT_FLOAT) {
        status = FloatDetails(*this, tree);
    } else {
        return Incompatible(*this);
    }
    return Mapped(status);
}

iFmtCode fmtSpecText::BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex) {
    // The elements come first because the count below goes by the base types that binding gives
    // them.
    if (iFmtCode rc = BindList(OwnElements(), context, tree, typeIndex); rc != FMT_OK) {
        return rc;
    }
    uint16_t size = 0;
    uint32_t kind = 0;
    int32_t status = 0;
    // Nothing after this reads where the walk stands: the root as read before does as well.
    if (!context.KnownRoot(tree, &kind, &size)) {
        status = VeskScanTypeTree(tree, &size, nullptr);
        if (Ok(status)) {
            status = VeskReadTypeTreeNode(tree, &kind, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr);
        }
    }
    if (Ok(status)) {
        SetBaseType(static_cast<eNVTType>(kind));
    }
    const fmtText* whole = nullptr;
    int count = 0;
    for (const auto& e : *elements_) {
        // Counts the bound elements that stand for the whole value, having a type but no field
        // name.
        if (e->GetFieldName().empty() && e->GetBaseType() != NVT_NONE) {
            whole = e.get();
            ++count;
        }
    }
    // With exactly one such element the spec takes over its field data; with two or more, no
    // single one speaks for the spec.
    if (count == 1) {
        CopyFieldInfo(*whole);
    }
    // Set after the copy, so that the size of the whole type and the index passed in stand,
    // whatever the copy brought.
    fmtType::SetTypeSize(size);
    SetTypeIndex(typeIndex);
    return Mapped(Ok(status) ? 0 : status);
}
