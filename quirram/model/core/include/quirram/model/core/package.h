// A byte string in the compact notation of hex atoms, quoted texts and repeat factors.
#pragma once

#include <string>

/// Holds either the notation ("00*3-FF", "'AB'*2", "12,3") or plain hex digits, depending on
/// the operation applied.
class CPackage {
public:
    CPackage() = default;
    explicit CPackage(std::string text) : text_(std::move(text)) {}
    CPackage(const CPackage&) = default;
    CPackage& operator=(const CPackage&) = default;
    virtual ~CPackage() = default;

    void SetText(std::string text) { text_ = std::move(text); }
    const std::string& GetText() const { return text_; }

    /// Turns the notation into plain hex digits. On failure `hex` holds what was read so far,
    /// `err` (when given) the reason, and the answer is false.
    bool Parse(std::string& hex, std::string* err = nullptr) const;

    /// Turns plain hex digits into the compact notation: runs of equal bytes as "%s*%d",
    /// atoms joined by "-". Always true.
    bool Compact(std::string& out) const;

private:
    std::string text_;
};
