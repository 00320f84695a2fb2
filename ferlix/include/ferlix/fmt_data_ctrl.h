// The request block of one format, unformat or XML call: raw value in, text or value out.
#pragma once

#include <cstdint>
#include <string>

#include "ferlix/export.h"
#include "ferlix/fmt_code.h"
#include "ferlix/fmt_enums.h"
#include "ferlix/fmt_type.h"

class fmtText;
class fmtSpec;

/// The scalar result of INT (integer), REAL (float) and DISCRETE (boolean in the first byte).
union fmtData {
    int32_t i;
    float f;
    bool b;
};
static_assert(sizeof(fmtData) == 4);

/// One request. It owns only its output text and output bytes; raw data, input text, input
/// bytes and the XML buffer are borrowed from the caller for the time of the call.
class FERLIX_API fmtDataCtrl {
public:
    fmtDataCtrl();
    /// A request set up for a spec (Init).
    fmtDataCtrl(fmtSpec* spec, bool validate);
    ~fmtDataCtrl();
    fmtDataCtrl(const fmtDataCtrl&) = delete;
    fmtDataCtrl& operator=(const fmtDataCtrl&) = delete;

    /// Sets the request up for a spec of this kind and type size: value, raw data, input text,
    /// input bytes and lookahead are cleared; output text, output bytes and the XML buffer stay.
    void InitFor(iFmtType type, int32_t typeSize, bool validate) {
        formatType_ = type;
        rawLength_ = typeSize;
        value_ = fmtData{};
        rawData_ = nullptr;
        input_ = nullptr;
        inputBytes_ = nullptr;
        lookahead_ = nullptr;
        validate_ = validate;
        // Reused requests have the room already: no call for them.
        if (isStringType() && output_.capacity() < 32) {
            ReserveOutput();
        }
    }
    /// InitFor with the format spec's kind and type size (none and 0 for a null spec).
    void Init(fmtSpec* spec, bool validate);

    /// False for none, INT, REAL, DISCRETE and BINARY; true for every other kind.
    bool isStringType() const {
        switch (formatType_) {
            case FMT_NONE:
            case FMT_INT:
            case FMT_REAL:
            case FMT_DISCRETE:
            case FMT_BINARY:
                return false;
            default:
                return true;
        }
    }

    /// Appends text to the XML buffer when it fits within the buffer length; else 18 and the
    /// buffer unchanged (18 also without a buffer).
    iFmtCode AddXMLToString(const char* text);

    void SetRawDataP(unsigned char* raw) { rawData_ = raw; }
    unsigned char* GetRawDataP() const { return rawData_; }
    void SetRawDataLength(int32_t n) { rawLength_ = n; }
    int32_t GetRawDataLength() const { return rawLength_; }
    void SetXMLStringP(char* buffer) { xml_ = buffer; }
    char* GetXMLStringP() const { return xml_; }
    void SetMaxXMLStringLength(int32_t n) { xmlMax_ = n; }
    int32_t GetMaxXMLStringLength() const { return xmlMax_; }
    fmtData GetFormatData() const { return value_; }
    fmtData* GetFormatDataP() { return &value_; }
    void SetDataInt(int32_t v) { value_.i = v; }
    void SetDataFloat(float v) { value_.f = v; }
    /// Sets the first byte only.
    void SetDataDiscrete(bool v) { value_.b = v; }
    void SetUnFormatStringP(const char* text) { input_ = text; }
    void SetUnFormatByteDataP(const unsigned char* bytes) { inputBytes_ = bytes; }
    void SetValidateFlag(bool v) { validate_ = v; }
    bool doValidation() const { return validate_; }
    iFmtType GetFormatType() const { return formatType_; }
    void SetLookaheadSpecP(fmtText* next) { lookahead_ = next; }
    fmtText* GetLookaheadSpecP() const { return lookahead_; }

    /// The input text pointer itself, so callers see how far elements moved it.
    const char*& UnFormatStringP() { return input_; }
    std::string& FormatStringData() { return output_; }
    const unsigned char*& UnFormatByteDataP() { return inputBytes_; }
    fmtByteArray& FormatByteData() { return outputBytes_; }

private:
    void ReserveOutput();

    fmtText* lookahead_ = nullptr;
    iFmtType formatType_ = FMT_NONE;
    std::string output_;
    fmtByteArray outputBytes_;
    fmtData value_{};
    unsigned char* rawData_ = nullptr;
    int32_t rawLength_ = 0;
    const char* input_ = nullptr;
    char* xml_ = nullptr;
    int32_t xmlMax_ = 0;
    const unsigned char* inputBytes_ = nullptr;
    bool validate_ = true;
};
