// Format specs: one typed value turned into a presentation and back, one class per kind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ferlix/export.h"
#include "ferlix/fmt_code.h"
#include "ferlix/fmt_data_ctrl.h"
#include "ferlix/fmt_enums.h"
#include "ferlix/fmt_text.h"
#include "ferlix/fmt_type.h"

/// The base of every format spec. A spec is created unbound, bound once to its type, then only
/// read; Format and UnFormat change it only where a kind says so.
class FERLIX_API fmtSpec : public fmtType {
public:
    /// A null name gives an empty format name.
    explicit fmtSpec(const char* name = nullptr);
    ~fmtSpec() override;

    /// A copy of the same kind, owned by the caller: every field but the error information,
    /// with the default flag as isDefault reports it.
    virtual std::unique_ptr<fmtSpec> Clone() const = 0;
    virtual iFmtType GetFormatType() const = 0;
    /// The request's raw data into the kind's result.
    virtual iFmtCode Format(fmtDataCtrl& request) = 0;
    /// The request's input (text, value or bytes) into raw data.
    virtual iFmtCode UnFormat(fmtDataCtrl& request) = 0;
    /// The request's input text into XML fields; 2 for every kind but TEXT.
    virtual iFmtCode ParseAsXML(fmtDataCtrl& request);
    /// Base: sets *out to null and returns 8.
    virtual iFmtCode GetEnumList(const char* fieldName, fmtStringVector** out);
    /// A new list, owned by the caller, of the field names of the format spec's elements; a spec
    /// without elements gives an empty list.
    virtual iFmtCode GetFieldList(fmtStringVector** out);
    virtual void SetFormatName(const char* name);
    virtual void SetTypeIndex(int32_t index);
    /// Binds this format spec to its type: type index, size, the field's place and base type, then
    /// the kind's details. Kinds without binding keep the base step only where they say so.
    virtual iFmtCode BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex);

    const fmtName& GetFormatName() const { return formatName_; }
    bool GetIsNvt() const { return isNvt_; }
    void SetIsNvt(bool isNvt) { isNvt_ = isNvt; }
    int32_t GetTypeIndex() const { return typeIndex_; }
    /// -1 (the manager's precision) or 0..17; anything else 34 and no change.
    iFmtCode SetPrecision(int32_t precision);
    int32_t GetPrecision() const { return precision_; }
    bool isDefault() const { return default_; }
    void SetDefault(bool d) { default_ = d; }
    bool isMeasureDefault() const { return measureDefault_; }
    void SetMeasureDefault(bool d) { measureDefault_ = d; }
    /// Always empty: no kind keeps error information.
    std::string GetErrorInfo() const { return {}; }

protected:
    fmtSpec(const fmtSpec& other);
    /// The steps every binding kind shares; the mapped status.
    iFmtCode BindBase(uint32_t tree, int32_t typeIndex);
    fmtSpec& operator=(const fmtSpec& other);

    /// "Invalid data value" at warning level when a raw value fails the range; formatting goes
    /// on. A value passes inside minimum..maximum, when no invalid value is defined, or when it
    /// is the invalid value.
    void FormatRangeCheck(int32_t value) const;
    bool PassesRange(int32_t value) const;
    /// The error-level detail line of a failed unformat, with the input text.
    void TraceUnformatFailure(iFmtCode code, const char* input) const;
    /// The same for a value.
    void TraceUnformatFailure(iFmtCode code, double value) const;
    /// 18 when the raw data is shorter than the field's offset plus its base-type size.
    iFmtCode SizeCheck(const fmtDataCtrl& request) const;

private:
    bool isNvt_ = true;
    int32_t precision_ = -1;
    fmtName formatName_;
    int32_t typeIndex_ = 0;
    bool default_ = false;
    bool measureDefault_ = false;
};

/// INT: the raw integer, unscaled, in the request's value.
class FERLIX_API fmtSpecInt : public fmtSpec {
public:
    fmtSpecInt() = default;
    explicit fmtSpecInt(const char* name) : fmtSpec(name) {}
    fmtSpecInt(const char* name, const char* fieldName);
    std::unique_ptr<fmtSpec> Clone() const override;
    iFmtType GetFormatType() const override { return FMT_INT; }
    iFmtCode Format(fmtDataCtrl& request) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    iFmtCode BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex) override;
};

/// REAL: the scaled value as a float in the request's value.
class FERLIX_API fmtSpecReal : public fmtSpec {
public:
    fmtSpecReal() = default;
    explicit fmtSpecReal(const char* name) : fmtSpec(name) {}
    fmtSpecReal(const char* name, const char* fieldName);
    std::unique_ptr<fmtSpec> Clone() const override;
    iFmtType GetFormatType() const override { return FMT_REAL; }
    iFmtCode Format(fmtDataCtrl& request) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    iFmtCode BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex) override;
};

/// DISCRETE: whether the field's byte is non-zero.
class FERLIX_API fmtSpecDiscrete : public fmtSpec {
public:
    fmtSpecDiscrete() = default;
    explicit fmtSpecDiscrete(const char* name) : fmtSpec(name) {}
    fmtSpecDiscrete(const char* name, const char* fieldName);
    std::unique_ptr<fmtSpec> Clone() const override;
    iFmtType GetFormatType() const override { return FMT_DISCRETE; }
    iFmtCode Format(fmtDataCtrl& request) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    iFmtCode BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex) override;
};

/// STRING: the NUL-terminated text at the field's offset; type size 31 by default.
class FERLIX_API fmtSpecString : public fmtSpec {
public:
    fmtSpecString();
    std::unique_ptr<fmtSpec> Clone() const override;
    iFmtType GetFormatType() const override { return FMT_STRING; }
    iFmtCode Format(fmtDataCtrl& request) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    /// Not bound to a type tree: 0.
    iFmtCode BindTypeTree(fmtBindContext&, uint32_t, int32_t) override { return FMT_OK; }
};

/// RAW, RAW_HEX and RAW_HEX_PACKED: the bytes as numbers.
class FERLIX_API fmtSpecRaw : public fmtSpec {
public:
    fmtSpecRaw() = default;
    /// length 0 means as many bytes as the type size.
    fmtSpecRaw(bool hex, bool packed, char separator, int32_t length);
    std::unique_ptr<fmtSpec> Clone() const override;
    iFmtType GetFormatType() const override;
    iFmtCode Format(fmtDataCtrl& request) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    /// Not bound to a type tree: 0.
    iFmtCode BindTypeTree(fmtBindContext&, uint32_t, int32_t) override { return FMT_OK; }

    bool GetHex() const { return hex_; }
    bool GetPacked() const { return packed_; }
    char GetSeparator() const { return separator_; }
    void SetSeparator(char c) { separator_ = c; }
    int32_t GetLength() const { return length_; }

private:
    int32_t Count() const { return length_ != 0 ? length_ : GetTypeSize(); }

    bool hex_ = false;
    bool packed_ = false;
    char separator_ = '\t';
    int32_t length_ = 0;
};

/// BINARY: the raw bytes themselves.
class FERLIX_API fmtSpecBinary : public fmtSpec {
public:
    fmtSpecBinary() = default;
    explicit fmtSpecBinary(int32_t size);
    std::unique_ptr<fmtSpec> Clone() const override;
    iFmtType GetFormatType() const override { return FMT_BINARY; }
    iFmtCode Format(fmtDataCtrl& request) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    /// Not bound to a type tree: 0.
    iFmtCode BindTypeTree(fmtBindContext&, uint32_t, int32_t) override { return FMT_OK; }
};

/// UINT_TEXT: an unsigned integer as decimal text.
class FERLIX_API fmtSpecUIntText : public fmtSpec {
public:
    fmtSpecUIntText();
    explicit fmtSpecUIntText(const char* name);
    /// 1: one byte (USHORT); 2: 16 bits (ULONG); anything else four bytes (base type 0).
    explicit fmtSpecUIntText(int32_t size);
    fmtSpecUIntText(int32_t minimum, int32_t maximum, int32_t offset, int32_t size,
                    eNVTType baseType, const char* fieldName);
    std::unique_ptr<fmtSpec> Clone() const override;
    iFmtType GetFormatType() const override { return FMT_UINT_TEXT; }
    iFmtCode Format(fmtDataCtrl& request) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    /// Not bound to a type tree: 0.
    iFmtCode BindTypeTree(fmtBindContext&, uint32_t, int32_t) override { return FMT_OK; }
};

/// FLOAT_TEXT: a float, a double or a scaled 32-bit integer as "%g" text.
class FERLIX_API fmtSpecFloatText : public fmtSpec {
public:
    fmtSpecFloatText();
    explicit fmtSpecFloatText(const char* name);
    /// 8: a double (base type 0, precision 15); anything else a float.
    explicit fmtSpecFloatText(int32_t size);
    fmtSpecFloatText(double minimum, double maximum, int32_t offset, int32_t size,
                     eNVTType baseType, const char* fieldName);
    std::unique_ptr<fmtSpec> Clone() const override;
    iFmtType GetFormatType() const override { return FMT_FLOAT_TEXT; }
    iFmtCode Format(fmtDataCtrl& request) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    /// Not bound to a type tree: 0.
    iFmtCode BindTypeTree(fmtBindContext&, uint32_t, int32_t) override { return FMT_OK; }
};

/// TEXT: the text of its elements, in order.
class FERLIX_API fmtSpecText : public fmtSpec {
public:
    fmtSpecText();
    explicit fmtSpecText(const char* name);
    /// Takes the elements over.
    fmtSpecText(const char* name, fmtTextList elements);
    /// Takes over a list made elsewhere (never null): a compiled file makes it in its storage.
    fmtSpecText(const char* name, std::shared_ptr<fmtTextList> elements);
    /// Only the type index and the elements are kept of these.
    fmtSpecText(const char* name, int32_t typeIndex, uint16_t arrayBound, eNVTType baseType,
                fmtTextList elements);
    /// The copy shares the elements until either changes one through its setters or binding.
    fmtSpecText(const fmtSpecText& other);
    fmtSpecText& operator=(const fmtSpecText&) = delete;

    std::unique_ptr<fmtSpec> Clone() const override;
    iFmtType GetFormatType() const override { return FMT_TEXT; }
    iFmtCode Format(fmtDataCtrl& request) override;
    /// On any failure the raw data is put back as it was before the call.
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    /// "<FIELDS>", one field per element that makes one, "</FIELDS>" (also after a failure).
    iFmtCode ParseAsXML(fmtDataCtrl& request) override;
    /// 34 for a null out; 0 with *out untouched when the field is none or no enumeration.
    iFmtCode GetEnumList(const char* fieldName, fmtStringVector** out) override;
    iFmtCode GetFieldList(fmtStringVector** out) override;
    iFmtCode BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex) override;

    /// The element of a field: with no name the only element of a one-element list; else the
    /// first, in order, whose field name equals the name, looking into conditional branches.
    /// list null means the format spec's own list.
    const fmtText* GetTextField(const char* fieldName, const fmtTextList* list = nullptr) const;
    /// A TEXT spec of one field: a clone of its element, named "<type>.<field>"; null when the
    /// field is none.
    std::unique_ptr<fmtSpec> CreateFieldSpec(const char* fieldName) const;

    /// The elements, which copies may share: read them here, change them through this object.
    const fmtTextList& GetElements() const { return *elements_; }
    /// Range setters reach the element when the list holds exactly one.
    void SetMin(int32_t v) override;
    void SetMax(int32_t v) override;
    void SetRange(const int32_t range[2]) override;
    void SetFlMin(double v) override;
    void SetFlMax(double v) override;
    /// Reaches every element, and the conditions and branches of conditional elements.
    void SetByteSwapFlag(bool swap) override;

private:
    /// Finds the usual list, a number and at most a unit, read without the list walk.
    void PlanUnFormat();
    /// UnFormat of any list: the raw data kept and put back on failure.
    iFmtCode UnFormatKept(fmtDataCtrl& request);
    /// The elements for a change: a copy of its own first when a clone shares them.
    fmtTextList& OwnElements();

    // Never null. Clones share them and only read them (formatting reads an element and
    // changes none), so a copy of a bound spec copies no element.
    std::shared_ptr<fmtTextList> elements_;
    // The list's elements when it is the usual list, else null: the list never changes.
    fmtTextFloat* number_ = nullptr;
    const fmtTextConst* unit_ = nullptr;
};
