// The description of one value or field: place in the raw bytes, base type, scaling and range.
#include "ferlix/fmt_type.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "raw_field.h"

namespace {
// Describes a typed field and turns its raw integers into scaled numbers. The scale setters keep
// cached powers of ten in step with the exponent, and ScaleData reads that cache. Unit text comes
// from one process-wide lookup, which has to be registered before GetUnitString can return any.
// Beside this stand a name that compares with C strings and a byte buffer that reuses its storage.
constexpr double kFloatLimit = 3.4028234663852886e38;
std::atomic<fmtUnitTextLookup> gUnitLookup{nullptr};

// The powers of ten of the exponents that scale factors use, made by std::pow itself so that
// a looked-up power is the very value the call gives; other exponents call it.
constexpr int kTabledExponent = 64;

// Exponent b sits in slot b + 64, so -64 is slot 0, 0 is slot 64 and 64 is slot 128.
struct TenPowers {
    double values[2 * kTabledExponent + 1];
    TenPowers() {
        for (int b = -kTabledExponent; b <= kTabledExponent; ++b) {
            values[b + kTabledExponent] = std::pow(10.0, b);
        }
    }
};

double TenTo(int b) {
    if (b < -kTabledExponent || b > kTabledExponent) {
        return std::pow(10.0, b);
    }
    // Filled on the first exponent within the table; the check above keeps the index inside the
    // array.
    static const TenPowers powers;
    return powers.values[b + kTabledExponent];
}
}  // namespace

fmtType::fmtType() : flMin_(-kFloatLimit), flMax_(kFloatLimit) {}

void fmtType::operator delete(fmtType* object, std::destroying_delete_t) {
    // The flag has to be read before the destructor ends the object's life. A destroying delete
    // must call the destructor itself, and placed storage is left to its owner.
    const bool placed = object->placed_;
    object->~fmtType();
    if (!placed) {
        ::operator delete(object);
    }
}

fmtType::fmtType(const fmtType& other) : fmtType() {
    *this = other;
}

// Leaves placed_ alone, because it describes where this object lives and not what it holds.
// Copying it would make delete treat the storage wrongly.
fmtType& fmtType::operator=(const fmtType& other) {
    if (this == &other) {
        return *this;
    }
    CopyFieldInfo(other);
    typeSize_ = other.typeSize_;
    std::memcpy(programId_, other.programId_, sizeof programId_);
    programIdMode_ = other.programIdMode_;
    return *this;
}

fmtType::~fmtType() = default;

// Copies the field description but keeps this object's type size, program id and id mode;
// operator= adds those. A new member must join one of the two, or copies will lose it.
fmtType& fmtType::CopyFieldInfo(const fmtType& other) {
    if (this == &other) {
        return *this;
    }
    fieldName_ = other.fieldName_;
    baseType_ = other.baseType_;
    offset_ = other.offset_;
    arrayBound_ = other.arrayBound_;
    min_ = other.min_;
    max_ = other.max_;
    flMin_ = other.flMin_;
    flMax_ = other.flMax_;
    bfSigned_ = other.bfSigned_;
    bfOffset_ = other.bfOffset_;
    bfSize_ = other.bfSize_;
    unitMode_ = other.unitMode_;
    unitIndex_ = other.unitIndex_;
    adder_ = other.adder_;
    multiplier_ = other.multiplier_;
    invalidValue_ = other.invalidValue_;
    invalidDefined_ = other.invalidDefined_;
    byteSwap_ = other.byteSwap_;
    scaleA_ = other.scaleA_;
    scaleB_ = other.scaleB_;
    scaleC_ = other.scaleC_;
    // The cached powers travel with scaleB_, so no recalculation is needed.
    tenToB_ = other.tenToB_;
    tenToMinusB_ = other.tenToMinusB_;
    return *this;
}

bool fmtType::FieldNameMatches(const char* text) const {
    return text != nullptr && fieldName_ == text;
}

void fmtType::SetTypeSize(int32_t size) {
    typeSize_ = size;
}

eNVTType fmtType::GetBaseType() const {
    return baseType_;
}

void fmtType::SetMin(int32_t v) {
    min_ = v;
}

void fmtType::SetMax(int32_t v) {
    max_ = v;
}

void fmtType::GetRange(int32_t range[2]) const {
    range[0] = min_;
    range[1] = max_;
}

void fmtType::SetRange(const int32_t range[2]) {
    SetMin(range[0]);
    SetMax(range[1]);
}

void fmtType::SetFlMin(double v) {
    flMin_ = v;
}

void fmtType::SetFlMax(double v) {
    flMax_ = v;
}

void fmtType::GetScale(int16_t scale[3]) const {
    scale[0] = scaleA_;
    scale[1] = scaleB_;
    scale[2] = scaleC_;
}

void fmtType::SetScale(const int16_t scale[3]) {
    scaleA_ = scale[0];
    // Goes through the setter because ScaleData uses the cached power; storing scaleB_ alone would
    // leave the old scaling in force.
    SetScaleFactorExponent(scale[1]);
    scaleC_ = scale[2];
}

void fmtType::SetScaleFactorExponent(int16_t b) {
    scaleB_ = b;
    tenToB_ = TenTo(b);
    // The minus sign works on an int, so even -32768 negates without overflow.
    tenToMinusB_ = TenTo(-b);
}

void fmtType::SetInvalidValue(int32_t value) {
    invalidValue_ = value;
    // A separate flag is needed since any 32-bit value, zero included, may be the invalid one.
    invalidDefined_ = true;
}

// Null keeps the present id; otherwise pid must supply as many bytes as programId_ holds.
void fmtType::SetProgramId(const unsigned char* pid) {
    if (pid != nullptr) {
        std::memcpy(programId_, pid, sizeof programId_);
    }
}

bool fmtType::GetByteSwapFlag() const {
    return byteSwap_;
}

void fmtType::SetByteSwapFlag(bool swap) {
    byteSwap_ = swap;
}

int32_t fmtType::GetBaseTypeSize() const {
    return ferlix::BaseTypeSize(GetBaseType());
}

double fmtType::ScaleData(int32_t raw) const {
    // Unsigned arithmetic gives the 32-bit wrap without signed overflow.
    uint32_t sum = static_cast<uint32_t>(raw) + static_cast<uint32_t>(int32_t{scaleC_});
    // The offset is added before multiplying: raw 200 with C -100, A 5 and B -1 gives 100, then
    // 500, then 50.
    uint32_t r = sum * static_cast<uint32_t>(int32_t{scaleA_});
    // The same 32 bits are read by base type: 0xFFFFFFFB is 4294967295 - 4 for NVT_UQUAD and -5
    // otherwise.
    double base = GetBaseType() == NVT_UQUAD ? static_cast<double>(r)
                                             : static_cast<double>(static_cast<int32_t>(r));
    return base * tenToB_;
}

std::string fmtType::GetUnitString() const {
    if (unitMode_ == PIDM_NONE || unitIndex_ == 0) {
        return {};
    }
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // replaces it.
    fmtUnitTextLookup lookup = gUnitLookup.load(std::memory_order_acquire);
    if (lookup == nullptr) {
        return {};
    }
    return lookup(programId_, unitMode_, unitIndex_);
}

void SetUnitTextLookup(fmtUnitTextLookup lookup) {
    gUnitLookup.store(lookup, std::memory_order_release);
}

// fmtName

fmtName::fmtName(const char* text) : name_(text != nullptr ? text : "") {}

fmtName::~fmtName() = default;

bool fmtName::operator==(const char* text) const {
    return text != nullptr && name_ == text;
}

// Orders by unsigned bytes, then by length, so "ab" comes before "abc". Null counts as empty here,
// though operator== matches it to nothing.
bool fmtName::operator<(const char* text) const {
    std::string_view other = text != nullptr ? text : "";
    std::size_t n = std::min(name_.size(), other.size());
    int c = std::memcmp(name_.data(), other.data(), n);
    if (c != 0) {
        return c < 0;
    }
    return name_.size() < other.size();
}

// Drops a leading '#' part up to the first dot, then everything from the next '#': "#2.Foo#3"
// becomes "Foo". A leading '#' with no dot yields an empty string.
std::string fmtName::TypeName() const {
    std::string t = name_;
    if (!t.empty() && t[0] == '#') {
        std::size_t dot = t.find('.');
        if (dot != std::string::npos) {
            t.erase(0, dot + 1);
        }
    }
    std::size_t hash = t.find('#');
    if (hash != std::string::npos) {
        t.resize(hash);
    }
    return t;
}

// fmtByteArray

fmtByteArray::fmtByteArray(int32_t n) {
    if (n > 0) {
        data_ = std::make_unique<unsigned char[]>(static_cast<std::size_t>(n));
        size_ = capacity_ = n;
    }
}

fmtByteArray::fmtByteArray(const unsigned char* bytes, int32_t n) {
    SetArray(bytes, n);
}

fmtByteArray::fmtByteArray(const fmtByteArray& other) {
    SetArray(other.GetArray(), other.size_);
}

fmtByteArray& fmtByteArray::operator=(const fmtByteArray& other) {
    if (this != &other) {
        SetArray(other.GetArray(), other.size_);
    }
    return *this;
}

fmtByteArray::~fmtByteArray() = default;

void fmtByteArray::SetArray(const unsigned char* bytes, int32_t n) {
    // Unusable input empties the array but keeps its storage for later; null with a count of zero
    // is accepted.
    if (n < 0 || (n > 0 && bytes == nullptr)) {
        size_ = 0;
        return;
    }
    // Storage only grows, so a shorter array reuses the block.
    if (capacity_ < n) {
        data_ = std::make_unique<unsigned char[]>(static_cast<std::size_t>(n));
        capacity_ = n;
    }
    if (n > 0) {
        // The source may overlap this buffer. Such a source fits the capacity, so the block was
        // not replaced above.
        std::memmove(data_.get(), bytes, static_cast<std::size_t>(n));
    }
    size_ = n;
}

// fmtStringVector

fmtStringVector::fmtStringVector() = default;
fmtStringVector::~fmtStringVector() = default;
