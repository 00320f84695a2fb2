// An access library in memory for the converter's tests: a catalog of described files, real
// files on disk for conversion, and a switch that makes the n-th call of one kind fail.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "brindo/vesk_api.h"

namespace brindo::testing {

struct FakeFile {
    uint32_t kind;
    uint8_t scope;
    std::array<uint8_t, 8> id;
    uint8_t version;
    std::string path;
};

class FakeVeskApi : public VeskApi {
public:
    std::vector<std::string> folders;
    std::vector<FakeFile> files;
    uint8_t low = 1, high = 3;
    /// Call name -> (1-based call number that fails, code it returns).
    std::map<std::string, std::pair<int, int32_t>> failAt;
    /// Path -> code that every OpenFile of that file returns (a damaged file).
    std::map<std::string, int32_t> openFails;
    /// Whether a failing ConvertFile leaves a broken target behind, or the target as it was.
    bool partialOnFailure = true;
    /// Runs inside every successful ConvertFile, e.g. to look at the registry meanwhile.
    std::function<void(const std::string& source, const std::string& target)> onConvert;
    mutable std::map<std::string, int> calls;
    /// The mode argument of every OpenFile call.
    mutable std::vector<uint32_t> openModes;

    int32_t OpenCatalog(const std::string&, uint8_t, uint32_t* catalog) const override {
        if (int32_t rc = Fail("OpenCatalog"))
            return rc;
        *catalog = 7;
        return 0;
    }
    int32_t CatalogRefresh(uint32_t) const override { return Fail("CatalogRefresh"); }
    int32_t CloseCatalog(uint32_t) const override { return Fail("CloseCatalog"); }
    int32_t GetCatalogInfo(uint32_t, uint16_t* f, uint16_t* l, uint16_t* t,
                           uint16_t* p) const override {
        if (int32_t rc = Fail("GetCatalogInfo"))
            return rc;
        *f = uint16_t(folders.size());
        *l = Count(2);
        *t = Count(3);
        *p = Count(4);
        return 0;
    }
    int32_t SupportedFormats(uint32_t, uint8_t* lo, uint8_t* hi) const override {
        if (int32_t rc = Fail("SupportedFormats"))
            return rc;
        *lo = low;
        *hi = high;
        return 0;
    }
    int32_t CatalogGetDir(uint32_t, uint16_t index, uint32_t, std::string* path) const override {
        if (int32_t rc = Fail("CatalogGetDir"))
            return rc;
        if (index < 1 || index > folders.size())
            return 4;
        *path = folders[index - 1];
        return 0;
    }
    int32_t CatalogGetFile(uint32_t, uint32_t kind, uint16_t index, uint8_t* scope, uint8_t id[8],
                           uint16_t*, uint16_t*, uint8_t*, uint32_t*, uint32_t,
                           std::string* path) const override {
        if (int32_t rc = Fail("CatalogGetFile"))
            return rc;
        uint16_t n = 0;
        for (const FakeFile& f : files) {
            if (f.kind == kind && ++n == index) {
                *scope = f.scope;
                std::copy(f.id.begin(), f.id.end(), id);
                *path = f.path;
                return 0;
            }
        }
        return 4;
    }
    int32_t OpenFile(const std::string& path, uint32_t, uint32_t mode,
                     uint32_t* file) const override {
        openModes.push_back(mode);
        if (int32_t rc = Fail("OpenFile"))
            return rc;
        if (auto damaged = openFails.find(path); damaged != openFails.end())
            return damaged->second;
        for (size_t i = 0; i < files.size(); ++i) {
            if (files[i].path == path) {
                *file = uint32_t(i + 1);
                return 0;
            }
        }
        return 6;
    }
    int32_t GetFileVersion(uint32_t file, uint8_t* major, uint8_t*, uint16_t*,
                           uint8_t*) const override {
        if (int32_t rc = Fail("GetFileVersion"))
            return rc;
        *major = files.at(file - 1).version;
        return 0;
    }
    int32_t CloseFile(uint32_t) const override { return Fail("CloseFile"); }
    int32_t ConvertFile(const std::string& source, const std::string& target, uint8_t version,
                        uint32_t) const override;
    int32_t PurgeFile(const std::string& source, const std::string& target,
                      uint32_t) const override;
    std::string ErrorText(int32_t code) const override { return VeskApi::Real().ErrorText(code); }

private:
    uint16_t Count(uint32_t kind) const {
        uint16_t n = 0;
        for (const FakeFile& f : files)
            n += f.kind == kind;
        return n;
    }
    int32_t Fail(const std::string& name) const {
        const int n = ++calls[name];
        auto it = failAt.find(name);
        return it != failAt.end() && it->second.first == n ? it->second.second : 0;
    }
};

}  // namespace brindo::testing
