// The resource model's catalog and sets as the wizard's jobs and pages use them.
#include <memory>

#include "quirram/model/report/index_page.h"
#include "quirram/model/report/report_folder.h"
#include "quirram/model/serpa/actions.h"
#include "quirram/model/serpa/naming.h"
#include "quirram/model/sets/catalog.h"
#include "wizard_runner.h"

namespace quirram {

namespace {

// Adapts the resource model to the interfaces that the wizard's jobs and pages work with. The
// catalog object owns the model's catalog and one wrapper per set; a wrapper holds only references
// and forwards its calls, adding the catalog where the model asks for it. Open has to come first,
// since it creates the wrappers that the lookups return. Those pointers belong to the catalog
// object and end with its next Open or its destruction.
class CModelSet : public IJobSet {
public:
    CModelSet(drf::CCatalog& catalog, drf::CSet& set) : catalog_(catalog), set_(set) {}

    const CId& GetIdentity() const override { return set_; }
    std::string GetSimpleName() const override {
        // The set's path without its extension, as the catalog finds sets by it.
        const std::string& path = set_.GetName();
        size_t slash = path.find_last_of('/');
        size_t dot = path.find_last_of('.');
        // A dot counts as the start of an extension only after the last slash: "a.b/c.typ" becomes
        // "a.b/c", but "a.b/c" stays as it is because its dot belongs to the folder.
        return dot != std::string::npos && (slash == std::string::npos || dot > slash)
                   ? path.substr(0, dot)
                   : path;
    }
    std::string GetLocationHref() const override { return set_.GetLocation().GetHref(); }
    void SelectKind(int32_t reportType) override { set_.SelectKind(reportType, true); }
    bool Load(int32_t reportType, const std::string& item, std::string* err) override {
        return set_.Load(catalog_, reportType, item, err);
    }
    bool ResolveReferences(uint32_t& counter, std::string* err) override {
        return set_.ResolveReferences(catalog_, counter, err);
    }
    bool ReportKind(uint32_t kind, int mode, std::string* err) override {
        return set_.ReportKind(kind, mode, err);
    }
    std::string TakeScriptFailure() override { return set_.TakeScriptFailure(); }
    bool HasOwnReportFolder(std::string* err) override {
        // The namespace prefix is needed, since this member's name hides the free function of the
        // same name.
        return quirram::HasOwnReportFolder(catalog_, set_, err);
    }
    bool ApplyReportOptions(CPersist& preferences, std::string* err) override {
        return set_.ApplyReportOptions(catalog_, preferences, err);
    }
    bool Prepare() override { return set_.Prepare(catalog_); }
    std::string GetReportFolder(const std::string& base) const override {
        return set_.GetReportFolder(base);
    }
    drf::CSet* GetModelSet() override { return &set_; }

private:
    drf::CCatalog& catalog_;
    drf::CSet& set_;
};

class CModelCatalog : public IJobCatalog {
public:
    bool Open(const std::string& folder, std::string* err) override {
        // Wrappers go before the catalog is opened again, so none is left referring to a set of
        // the earlier opening.
        sets_.clear();
        bool ok = catalog_.Open(folder, 1, err);
        // Runs after a failed Open as well, so the wrappers match whatever sets the catalog holds
        // then. The binding is by reference because each wrapper keeps the address of the set in
        // the catalog.
        for (auto& [key, set] : catalog_.GetSets()) {
            sets_.push_back(std::make_unique<CModelSet>(catalog_, set));
        }
        return ok;
    }
    void SetRequest(int32_t reportType, const std::string& setName, const std::string& itemName,
                    uintptr_t parameter, const std::string& languages) override {
        catalog_.SetRequest(reportType, setName, itemName, parameter);
        catalog_.SetLanguages(languages);
    }
    std::vector<IJobSet*> GetSets() override {
        std::vector<IJobSet*> sets;
        for (auto& set : sets_) {
            sets.push_back(set.get());
        }
        return sets;
    }
    IJobSet* FindSetBySimpleName(const std::string& name) override {
        drf::CSet* set = catalog_.FindSetBySimpleName(name);
        return set != nullptr ? FindModelSet(*set) : nullptr;
    }
    // Compares addresses, not names, so a set that belongs to another catalog gives null.
    IJobSet* FindModelSet(const drf::CSet& set) override {
        for (auto& wrapper : sets_) {
            if (wrapper->GetModelSet() == &set) {
                return wrapper.get();
            }
        }
        return nullptr;
    }
    bool WriteRootIndex(CPersist& preferences, int32_t reportType, const std::string& title,
                        std::string* err) override {
        return quirram::WriteRootIndex(catalog_, preferences, reportType, title, err);
    }
    // The actions are initialised before the run object is built. That object then lives until
    // EndScriptRun resets it.
    void BeginScriptRun() override {
        serpa::CActions::Initialize();
        scriptRun_ = std::make_unique<serpa::CGeneratorRun>();
    }
    void EndScriptRun() override { scriptRun_.reset(); }

private:
    // Members are destroyed in reverse order, so the script run and the wrappers are gone before
    // the catalog they depend on.
    drf::CCatalog catalog_;
    std::vector<std::unique_ptr<CModelSet>> sets_;
    std::unique_ptr<serpa::CGeneratorRun> scriptRun_;
};

}  // namespace

std::unique_ptr<IJobCatalog> MakeModelCatalog() {
    return std::make_unique<CModelCatalog>();
}

}  // namespace quirram
