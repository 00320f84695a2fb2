// A result code of the device resource file access library and its message.
#pragma once

#include <cstdint>
#include <string>

namespace drf {

/// Carries an access-library result code (0 success); errors travel through the model as this.
class CVeskError {
public:
    CVeskError() = default;
    CVeskError(int32_t code) : code_(code) {}
    CVeskError(const CVeskError&) = default;
    CVeskError& operator=(const CVeskError&) = default;
    virtual ~CVeskError() = default;

    /// Stores the code; returns the object so that a call's result is assigned and tested at once.
    CVeskError& Set(int32_t code) {
        code_ = code;
        return *this;
    }
    int32_t GetCode() const { return code_; }
    operator int32_t() const { return GetCode(); }

    /// True when the code is 0 or the code accepted at the calling site.
    bool IsOk(int32_t accepted = 0) const { return code_ == 0 || code_ == accepted; }
    bool IsOk(int32_t accepted, int32_t alsoAccepted) const {
        return IsOk(accepted) || code_ == alsoAccepted;
    }

    /// The message of the code: the component's text for 0..28, else "Unknown error, code %d.".
    std::string GetText() const;
    static std::string GetText(int32_t code);

private:
    int32_t code_ = 0;
};

}  // namespace drf
