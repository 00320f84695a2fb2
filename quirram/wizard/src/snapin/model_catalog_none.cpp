// The catalog while the resource model's sets are not part of the build: it holds no set.
#include "wizard_runner.h"

namespace quirram {

namespace {

// Stands in as a catalog without sets: opening it and writing the root index fail with a text,
// lookups find nothing, and the remaining calls do nothing. Callers reach it through
// MakeModelCatalog and need no special case.
class CNoCatalog : public IJobCatalog {
public:
    bool Open(const std::string&, std::string* err) override {
        if (err != nullptr) {
            *err = "the resource model's sets are not built";
        }
        return false;
    }
    void SetRequest(int32_t, const std::string&, const std::string&, uintptr_t,
                    const std::string&) override {}
    std::vector<IJobSet*> GetSets() override { return {}; }
    IJobSet* FindSetBySimpleName(const std::string&) override { return nullptr; }
    IJobSet* FindModelSet(const drf::CSet&) override { return nullptr; }
    bool WriteRootIndex(CPersist&, int32_t, const std::string&, std::string* err) override {
        if (err != nullptr) {
            *err = "the resource model's sets are not built";
        }
        return false;
    }
    void BeginScriptRun() override {}
    void EndScriptRun() override {}
};

}  // namespace

// Has the same signature as the function in model_catalog.cpp, so a program can link only one of
// the two.
std::unique_ptr<IJobCatalog> MakeModelCatalog() {
    return std::make_unique<CNoCatalog>();
}

}  // namespace quirram
