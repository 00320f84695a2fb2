// The one program ID that the calculator composes, edited field by field and named from
// spidData.xml.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "xandel/xandel.h"

namespace abaxen {

/// Reads a string value of HKLM "Software\Mirabus" with query rights; nullopt when the key or
/// the value is missing or the value is not a string.
using MirabusValueReader = std::function<std::optional<std::string>(const std::string& name)>;

/// The reader over the registry stand-in.
MirabusValueReader RegistryValueReader();

class CProgIDMgr {
public:
    static constexpr const char* kInitialText = "90:00:00:00:00:00:00:00";
    static constexpr int kLength = 23;

    /// `reader` supplies "Mirabus Path" and "RegisteredManufacturerID"; an empty reader counts
    /// as a registry without them.
    explicit CProgIDMgr(MirabusValueReader reader = {});
    virtual ~CProgIDMgr();
    CProgIDMgr(const CProgIDMgr&) = delete;
    CProgIDMgr& operator=(const CProgIDMgr&) = delete;

    /// Reads "Mirabus Path"/Types/spidData.xml; true on success. On failure the collections
    /// stay null and every name getter answers the not-found text.
    bool Load();
    /// Loads the given file instead of the one under "Mirabus Path".
    bool LoadFrom(const std::string& path);
    /// Why the last load failed: the data file and the reason; "" after a successful one.
    const std::string& GetLoadError() const { return loadError_; }
    bool IsLoaded() const { return manufacturers_ != nullptr; }

    const std::string& GetText() const { return text_; }

    bool SetFormat(bool development);
    bool SetFormatFromText(const std::string& text);
    bool SetManufacturer(const std::string& decimal);
    bool SetDeviceClass(const std::string& major, const std::string& minor);
    bool SetUsage(const std::string& decimal, bool changeable, bool byProfile);
    bool SetChannelType(const std::string& decimal);
    bool SetModel(const std::string& hex);
    /// Replaces the whole ID from a text of 16 digits or blanks (colons and other characters
    /// dropped); any other count leaves the text unchanged. With `placeholder`, the text
    /// "9000000000000000" gives the initial text with the registered manufacturer.
    void SetProgramId(const std::string& text, bool placeholder);

    /// Each getter writes its field back (except the usage) and returns the name, or the
    /// not-found text (string 102) when the data has no entry or no data is loaded.
    std::string GetManufacturerName(std::string& decimal);
    std::string GetDeviceClassName(std::string& major, std::string& minor);
    std::string GetUsageName(std::string& decimal);
    std::string GetChannelTypeName(std::string& decimal);
    std::string GetModelText() const;
    bool IsChangeable() const;
    bool IsUsageByProfile() const;

    void SetVersion(const std::string& version) { version_ = version; }
    const std::string& GetVersion() const { return version_; }

    /// The collections of the loaded data; null before a successful load.
    const CXMLPairCollection* GetManufacturers() const { return manufacturers_; }
    const CXMLPairCollection* GetUsages() const { return usages_; }
    const CXMLPairCollection* GetChannelTypes() const { return channelTypes_; }
    const CVarselDeviceClasses2* GetDeviceClasses() const { return deviceClasses_; }

    /// The registered manufacturer ("RegisteredManufacturerID") without white space around it,
    /// "0" when missing.
    std::string RegisteredManufacturer() const;

    /// The field's n upper-case hexadecimal digits for a decimal text, n blanks for an empty
    /// text or one with a blank; nullopt when out of 0..16^n-1.
    static std::optional<std::string> DecimalToDigits(const std::string& decimal, int n);
    /// The value of a decimal text as the C library's atoi reads it, saturated at 32 bits.
    static int32_t Atoi(const std::string& text);

private:
    void writeDigits(int start, const std::string& digits);
    std::string readDigits(const int* positions, int count) const;

    std::string text_;
    CSpidData2 data_;
    std::string version_;
    const CXMLPairCollection* channelTypes_ = nullptr;
    const CXMLPairCollection* usages_ = nullptr;
    const CVarselDeviceClasses2* deviceClasses_ = nullptr;
    const CXMLPairCollection* manufacturers_ = nullptr;
    MirabusValueReader reader_;
    std::string loadError_;
};

}  // namespace abaxen
