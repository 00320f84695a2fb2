// The 8-byte program ID of a resource file or set, as the converter compares and shows it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace brindo {

class CProgramId {
public:
    CProgramId() = default;
    /// Copies 8 bytes from `bytes`; null gives the zero ID.
    explicit CProgramId(const uint8_t* bytes);
    virtual ~CProgramId() = default;
    CProgramId(const CProgramId&) = default;
    CProgramId& operator=(const CProgramId&) = default;

    bool operator==(const CProgramId& other) const { return bytes_ == other.bytes_; }
    bool operator!=(const CProgramId& other) const { return !(*this == other); }

    /// "%02X:%02X:...:%02X" of bytes 0 to 7.
    std::string ColonText() const;
    const std::array<uint8_t, 8>& Bytes() const { return bytes_; }

private:
    std::array<uint8_t, 8> bytes_{};
};

}  // namespace brindo
