// The program's settings outside the document: its registration for the report generator,
// the recent-file list and the editor's colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pemlin {

class CProfile;

/// The snap-in key under which the report generator looks for the program.
inline constexpr const char* kSnapInKey = "SOFTWARE\\Mirabus\\Tamvel\\SnapIns\\Quenvar.Quirram.1";

/// Writes programPath as the value "Pemlin" of the snap-in key (HKLM) unless the value exists;
/// an existing value is never changed. False when the value could not be written.
bool RegisterProgramPath(const std::string& programPath);

/// The path of the running program, "" when the system does not tell.
std::string runningProgramPath();

/// The most recently opened files, newest first, kept in the profile section
/// "Recent File List" as "File1" to "FileN".
class CRecentFileList {
public:
    CRecentFileList(const CProfile& profile, size_t size);
    const std::vector<std::string>& Items() const { return items_; }
    void Add(const std::string& path);
    void Remove(const std::string& path);

private:
    void Save() const;
    const CProfile& profile_;
    size_t size_;
    std::vector<std::string> items_;
};

/// A colour as 0x00BBGGRR.
using ColorRef = uint32_t;

constexpr ColorRef rgb(unsigned r, unsigned g, unsigned b) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

/// What the system gives for the colours whose defaults are the system's.
struct SystemColours {
    ColorRef window = rgb(255, 255, 255);
    ColorRef windowText = rgb(0, 0, 0);
    ColorRef scrollBar = rgb(200, 200, 200);
};

/// The editor's colour of each colour index, read from the profile section "Colors".
class CEditColours {
public:
    /// The defaults, with the system's colours where the defaults are the system's.
    explicit CEditColours(const SystemColours& system = {});
    /// Reads the nine values of "Colors"; a missing value keeps the default.
    void Load(const CProfile& profile, const SystemColours& system);
    /// The colour of an index of the view; red for an unknown index.
    ColorRef Get(int index) const;

private:
    ColorRef background_, normalText_, selMargin_, processing_, comment_, tag_, selBackground_,
        selText_, string_;
};

}  // namespace pemlin
