// A catalog file: loading it through the access library and the parts of its path.
#include "brindo/resource_file.h"

#include "brindo/vesk_api.h"

namespace brindo {
namespace {

size_t lastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

}  // namespace

int32_t CResourceFile::LoadFromCatalog(const VeskApi& api, uint32_t catalog, uint32_t kind,
                                       unsigned index) {
    uint8_t scope = 0;
    uint8_t id[8] = {};
    std::string path;
    const int32_t rc = api.CatalogGetFile(catalog, kind, static_cast<uint16_t>(index + 1), &scope,
                                          id, &folderNumber_, &dataMajor_, &dataMinor_, &modified_,
                                          kPathCapacity, &path);
    if (rc != 0) {
        return rc;
    }
    kind_ = kind;
    scope_ = scope;
    programId_ = CProgramId(id);
    path_ = path;
    // A damaged file stays in its set, so that whoever looks at the set is told what is wrong
    // with the file rather than finding it gone.
    ReadVersion(api);
    return 0;
}

int32_t CResourceFile::ReadVersion(const VeskApi& api) {
    uint32_t file = 0;
    int32_t rc = api.OpenFile(path_, kind_, 1, &file);
    if (rc == 0) {
        const int32_t version =
            api.GetFileVersion(file, &formatVersion_, &formatMinor_, &dataMajor_, &dataMinor_);
        const int32_t closed = api.CloseFile(file);
        rc = version != 0 ? version : closed;
    }
    readFailure_ = rc;
    // Taken at once: the library's text of a code tells the latest failure of that code.
    readFailureText_ = rc != 0 ? api.ErrorText(rc) : std::string();
    return rc;
}

std::string CResourceFile::Folder() const {
    const size_t at = lastSeparator(path_);
    return at == std::string::npos ? path_ : path_.substr(0, at);
}

std::string CResourceFile::FileName() const {
    const size_t at = lastSeparator(path_);
    return at == std::string::npos ? path_ : path_.substr(at + 1);
}

std::string CResourceFile::BaseName() const {
    std::string name = FileName();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

CResourceFile CResourceFile::Make(uint32_t kind, uint8_t scope, const CProgramId& id,
                                  uint8_t version, std::string path) {
    CResourceFile file;
    file.kind_ = kind;
    file.scope_ = scope;
    file.programId_ = id;
    file.formatVersion_ = version;
    file.path_ = std::move(path);
    return file;
}

}  // namespace brindo
