// Failures carried from a failing access-library call up to the code that tells the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace brindo {

/// Shows a text in a message box and returns the button pressed; replaceable so that the
/// engine and its tests never need a window. `type` is a combination of the message-box flags.
using MessageBoxFn =
    std::function<int(const std::string& text, const std::string& caption, int type)>;

/// Message-box flags and answers in the framework's values.
inline constexpr int kMbOk = 0x0;
inline constexpr int kMbYesNo = 0x4;
inline constexpr int kMbIconExclamation = 0x30;
inline constexpr int kIdOk = 1;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

/// An exception with a text, the code of the component that raised it and an optional error
/// number (0 = none). Thrown by value, caught by reference.
class CJovException {
public:
    explicit CJovException(uint32_t componentCode);
    virtual ~CJovException() = default;
    CJovException(const CJovException&) = default;
    CJovException& operator=(const CJovException&) = default;

    /// Copies the full text into `buffer`, at most `size - 1` characters and a terminating zero;
    /// `helpContext` is left untouched. Always returns true (a null or empty buffer gets nothing).
    virtual bool GetErrorMessage(char* buffer, size_t size, unsigned* helpContext = nullptr) const;
    /// Shows the full text with `messageBox` (caption empty) and returns its answer; `messageId`
    /// is ignored.
    virtual int ReportError(const MessageBoxFn& messageBox, int type = kMbOk,
                            unsigned messageId = 0) const;
    /// "text [TAG#number]", or "text [TAG]" when the number is 0.
    virtual std::string GetText() const;
    virtual uint32_t GetComponentCode() const { return component_; }
    virtual int32_t GetErrorNumber() const { return number_; }

    /// The three-letter tag of a component code; "???" for codes without an entry.
    static const char* ComponentTag(uint32_t componentCode);

protected:
    std::string text_ = "uninitialized";
    uint32_t component_;
    int32_t number_ = 0;
};

/// The converter's own exception: component 19, tag "BDO".
class CBdoException : public CJovException {
public:
    static constexpr uint32_t kComponent = 19;

    CBdoException();
    /// Text = string-table entry `stringId` formatted with `args` (already formatted by the
    /// caller, see CUtil::FormatId); the error number as given.
    CBdoException(int32_t errorNumber, std::string text);
    /// Text = "<text>: <library text of resultCode>".
    CBdoException(int32_t errorNumber, int32_t resultCode, const std::string& text);

    /// The access library's text for a result code, or "Unknown error DRF#-1" when it has none.
    static std::string LibraryText(int32_t resultCode);
};

}  // namespace brindo
