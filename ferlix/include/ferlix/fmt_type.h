// The description of one value or field: place in the raw bytes, base type, scaling and range.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ferlix/export.h"
#include "ferlix/fmt_enums.h"

namespace ferlix {
class FormatStore;
}  // namespace ferlix

/// One field of a typed value, as the type tree defines it. Every format spec and text element
/// is one. Copying copies all fields.
class FERLIX_API fmtType {
public:
    fmtType();
    fmtType(const fmtType& other);
    fmtType& operator=(const fmtType& other);
    virtual ~fmtType();
    /// Runs the destructor and frees the storage, unless the object was built in a format
    /// file's store, which frees it with the file.
    static void operator delete(fmtType* object, std::destroying_delete_t);

    /// Copies everything but type size, program ID and program ID mode; returns *this.
    fmtType& CopyFieldInfo(const fmtType& other);

    const std::string& GetFieldName() const { return fieldName_; }
    void SetFieldName(const std::string& name) { fieldName_ = name; }
    bool FieldNameMatches(const char* text) const;

    int32_t GetTypeSize() const { return typeSize_; }
    virtual void SetTypeSize(int32_t size);
    virtual eNVTType GetBaseType() const;
    void SetBaseType(eNVTType type) { baseType_ = type; }
    int32_t GetOffset() const { return offset_; }
    void SetOffset(int32_t offset) { offset_ = offset; }
    uint16_t GetArrayBound() const { return arrayBound_; }
    void SetArrayBound(uint16_t bound) { arrayBound_ = bound; }

    int32_t GetMin() const { return min_; }
    virtual void SetMin(int32_t v);
    int32_t GetMax() const { return max_; }
    virtual void SetMax(int32_t v);
    /// range[0] is the minimum, range[1] the maximum.
    void GetRange(int32_t range[2]) const;
    virtual void SetRange(const int32_t range[2]);
    double GetFlMin() const { return flMin_; }
    virtual void SetFlMin(double v);
    double GetFlMax() const { return flMax_; }
    virtual void SetFlMax(double v);

    /// scale[0] multiplier, scale[1] exponent, scale[2] adder.
    void GetScale(int16_t scale[3]) const;
    void SetScale(const int16_t scale[3]);
    int16_t GetScaleFactorMultiplier() const { return scaleA_; }
    void SetScaleFactorMultiplier(int16_t a) { scaleA_ = a; }
    int16_t GetScaleFactorExponent() const { return scaleB_; }
    void SetScaleFactorExponent(int16_t b);
    int16_t GetScaleFactorAdder() const { return scaleC_; }
    void SetScaleFactorAdder(int16_t c) { scaleC_ = c; }

    /// Writes the value only when an invalid value is defined; the flag always.
    void GetInvalidValue(bool* defined, int32_t* value) const {
        if (defined != nullptr) {
            *defined = invalidDefined_;
        }
        if (invalidDefined_ && value != nullptr) {
            *value = invalidValue_;
        }
    }
    void SetInvalidValue(int32_t value);

    bool GetBfSigned() const { return bfSigned_; }
    void SetBfSigned(bool s) { bfSigned_ = s; }
    uint8_t GetBfOffset() const { return bfOffset_; }
    void SetBfOffset(int offset) { bfOffset_ = static_cast<uint8_t>(offset); }
    uint8_t GetBfSize() const { return bfSize_; }
    void SetBfSize(int size) { bfSize_ = static_cast<uint8_t>(size); }

    double GetMultiplier() const { return multiplier_; }
    void SetMultiplier(double m) { multiplier_ = m; }
    double GetAdder() const { return adder_; }
    void SetAdder(double a) { adder_ = a; }

    ProgramIdMode GetUnitMode() const { return unitMode_; }
    void SetUnitMode(ProgramIdMode mode) { unitMode_ = mode; }
    int32_t GetUnitIndex() const { return unitIndex_; }
    void SetUnitIndex(int32_t index) { unitIndex_ = index; }

    const unsigned char* GetProgramId() const { return programId_; }
    /// Copies 8 bytes; a null pointer leaves the program ID unchanged.
    void SetProgramId(const unsigned char* pid);
    ProgramIdMode GetProgramIdMode() const { return programIdMode_; }
    void SetProgramIdMode(ProgramIdMode mode) { programIdMode_ = mode; }

    virtual bool GetByteSwapFlag() const;
    virtual void SetByteSwapFlag(bool swap);

    fmtType& GetTypeObject() { return *this; }

    /// The size of this object's base type (the base-type table).
    int32_t GetBaseTypeSize() const;

    /// a x 10^b x (raw + c), the sum and product wrapping at 32 bits; UQUAD as unsigned.
    double ScaleData(int32_t raw) const;
    /// v x 10^-b / a - c. A zero multiplier gives a value that is not finite.
    double UnScaleData(double v) const { return v * tenToMinusB_ / scaleA_ - scaleC_; }
    /// Halves round away from zero.
    static double RoundDataToInt(double x) {
        return x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
    }

    /// The unit text of the type from the string service; empty when the type has none or the
    /// lookup fails.
    std::string GetUnitString() const;

private:
    std::string fieldName_;
    eNVTType baseType_ = NVT_NONE;
    int32_t offset_ = 0;
    uint16_t arrayBound_ = 0;
    int32_t typeSize_ = 1;
    int32_t min_ = INT32_MIN;
    int32_t max_ = INT32_MAX;
    double flMin_;
    double flMax_;
    int16_t scaleA_ = 1;
    int16_t scaleB_ = 0;
    int16_t scaleC_ = 0;
    // 10^b and 10^-b, kept with the exponent so that scaling a value needs no power.
    double tenToB_ = 1.0;
    double tenToMinusB_ = 1.0;
    int32_t invalidValue_ = 0;
    bool invalidDefined_ = false;
    bool bfSigned_ = false;
    uint8_t bfOffset_ = 0;
    uint8_t bfSize_ = 0;
    ProgramIdMode unitMode_ = PIDM_NONE;
    int32_t unitIndex_ = 0;
    double multiplier_ = 1.0;
    double adder_ = 0.0;
    unsigned char programId_[8] = {};
    ProgramIdMode programIdMode_ = PIDM_NONE;
    bool byteSwap_ = true;
    // Built in a store (which owns the storage); never copied.
    friend class ferlix::FormatStore;
    bool placed_ = false;
};

/// Looks up a unit text: (program ID, scope, string index) to text. The format manager installs
/// one that goes through the access library's string service; without one units are empty.
using fmtUnitTextLookup = std::string (*)(const unsigned char* pid, ProgramIdMode scope,
                                          int32_t index);
FERLIX_API void SetUnitTextLookup(fmtUnitTextLookup lookup);

/// The name of a format: a type name, optionally "#" and a qualifier.
class FERLIX_API fmtName {
public:
    fmtName() = default;
    /// A null text gives an empty name.
    fmtName(const char* text);  // NOLINT: names convert from text
    ~fmtName();

    bool operator==(const char* text) const;
    /// Byte-wise over the shorter length, then the shorter name first.
    bool operator<(const char* text) const;
    const std::string& str() const { return name_; }
    const char* c_str() const { return name_.c_str(); }

    /// The type part: a leading "#...." prefix up to the first "." dropped, then cut at "#".
    std::string TypeName() const;

private:
    std::string name_;
};

/// Bytes that the engine hands to callers; owns its data.
class FERLIX_API fmtByteArray {
public:
    fmtByteArray() = default;
    /// n bytes, contents zero; a negative n gives an empty array.
    explicit fmtByteArray(int32_t n);
    fmtByteArray(const unsigned char* bytes, int32_t n);
    fmtByteArray(const fmtByteArray& other);
    fmtByteArray& operator=(const fmtByteArray& other);
    ~fmtByteArray();

    unsigned char* GetArray() { return data_.get(); }
    const unsigned char* GetArray() const { return data_.get(); }
    int32_t GetSize() const { return size_; }
    int32_t GetCapacity() const { return capacity_; }
    /// Copies n bytes, growing only when the capacity is below n; a negative n or a null
    /// source with n > 0 empties the array.
    void SetArray(const unsigned char* bytes, int32_t n);

private:
    std::unique_ptr<unsigned char[]> data_;
    int32_t size_ = 0;
    int32_t capacity_ = 0;
};

/// An ordered list of names that the engine hands to callers, who delete it with its strings.
class FERLIX_API fmtStringVector {
public:
    fmtStringVector();
    ~fmtStringVector();
    fmtStringVector(const fmtStringVector&) = delete;
    fmtStringVector& operator=(const fmtStringVector&) = delete;

    std::size_t size() const { return strings_.size(); }
    bool empty() const { return strings_.empty(); }
    const std::string& operator[](std::size_t i) const { return *strings_[i]; }
    void push_back(const std::string& s) { strings_.push_back(std::make_unique<std::string>(s)); }

private:
    std::vector<std::unique_ptr<std::string>> strings_;
};
