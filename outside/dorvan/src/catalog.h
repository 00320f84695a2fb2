// The catalog vesk.cat: the folders of a types tree and every resource file listed in them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model.h"

namespace dorvan {

struct CatalogFile {
    VeskFileType kind = VESK_FILE_ANY;
    uint16_t folder = 1;  // 1-based index into the folder list
    std::string name;     // file name inside its folder
    std::string path;     // absolute path
    ProgramId pid{};
    uint8_t scope = 0;
    uint16_t dataMajor = 0;
    uint8_t dataMinor = 0;
    uint32_t mtime = 0;
};

struct Catalog {
    std::string folder;                    // absolute folder of vesk.cat
    uint8_t mode = 1;                      // 1 read-only, 0 read-write
    std::vector<std::string> folderTexts;  // as written in vesk.cat
    std::vector<std::string> folders;      // absolute, no trailing '/'
    std::vector<CatalogFile> files;        // in list order

    /// Files of one kind (0: all) in list order.
    std::vector<const CatalogFile*> ofKind(VeskFileType kind) const;
    /// The number of files of one kind (0: all), and the file at a 0-based position among them
    /// (null beyond the end or for a kind above 5); as ofKind, without building its list.
    size_t countOfKind(VeskFileType kind) const;
    const CatalogFile* fileOfKind(VeskFileType kind, size_t position) const;
    /// Brings the positions of each kind up to date with `files`; every change of the list
    /// ends with it.
    void indexKinds();

private:
    std::array<std::vector<uint32_t>, VESK_FILE_FORMAT + 1> positions_;
};

constexpr size_t kMaxCatalogFiles = 65535;

/// Opens the catalog of `folder` (already resolved): 1 for a bad mode, 6 for a missing folder,
/// 4 for mode 1 without vesk.cat, 3/16/9 for a bad catalog file.
VeskErrorCode openCatalog(const std::string& folder, uint8_t mode, Catalog& cat);
/// Parses vesk.cat text for the catalog folder `folder`.
VeskErrorCode parseCatalogText(const std::string& content, const std::string& folder, Catalog& cat);
/// Lists the files of every folder again and rewrites vesk.cat atomically.
VeskErrorCode refreshCatalog(Catalog& cat);
/// The vesk.cat text of a catalog.
std::string catalogText(const Catalog& cat);

}  // namespace dorvan
