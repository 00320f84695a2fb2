// A major.minor version and its text ("4.40", "1.05").
#pragma once

#include <cstdint>
#include <string>

namespace drf {

/// A version whose text "%u.%02u" is kept current by every setter.
class CVersion {
public:
    // During construction the virtual call reaches this class's own Rebuild, so a derived class's
    // override does not run here.
    CVersion() { Rebuild(); }
    CVersion(uint32_t major, uint32_t minor) : major_(major), minor_(minor) { Rebuild(); }
    // Takes the other's text as it stands, without a Rebuild.
    CVersion(const CVersion& other)
        : text_(other.text_), major_(other.major_), minor_(other.minor_) {}
    CVersion& operator=(const CVersion& other) {
        text_ = other.text_;
        // Going through Set runs the Rebuild of the assigned object's own class.
        Set(other.major_, other.minor_);
        return *this;
    }
    virtual ~CVersion() = default;

    virtual void Rebuild();

    void Set(uint32_t major, uint32_t minor) {
        major_ = major;
        minor_ = minor;
        Rebuild();
    }
    uint32_t GetMajor() const { return major_; }
    uint32_t GetMinor() const { return minor_; }
    void SetMajor(uint32_t major) { Set(major, minor_); }
    void SetMinor(uint32_t minor) { Set(major_, minor); }

    // Refers to the member itself: copy it to keep the old text past a later Set.
    const std::string& GetText() const { return text_; }

private:
    std::string text_;
    uint32_t major_ = 0;
    uint32_t minor_ = 0;
};

}  // namespace drf
