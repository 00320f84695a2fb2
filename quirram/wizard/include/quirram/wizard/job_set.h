// What the report jobs and the wizard pages ask of the catalog of a request and of its sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quirram/model/core/id.h"

class CPersist;

namespace drf {
class CSet;
}

namespace quirram {

/// One resource file set of the request's catalog, as the jobs and the pages use it.
class IJobSet {
public:
    virtual ~IJobSet() = default;

    /// The set's identity; its display text keys the set's preferences and its jobs.
    virtual const CId& GetIdentity() const = 0;
    /// The display text (the label).
    const std::string& GetLabel() const { return GetIdentity().GetText(); }
    /// The set's path without extension (folder, separator, base name).
    virtual std::string GetSimpleName() const = 0;
    /// The href of the set's own report location (the standard location for scopes 0 to 2).
    virtual std::string GetLocationHref() const = 0;
    /// Marks a report type as selected in the set.
    virtual void SelectKind(int32_t reportType) = 0;
    /// Loads what the type asks for; false when it was loaded before or a loader failed.
    virtual bool Load(int32_t reportType, const std::string& item, std::string* err) = 0;
    /// Resolves the references of the loaded items; `counter` grows by the jobs it queued.
    virtual bool ResolveReferences(uint32_t& counter, std::string* err) = 0;
    /// Writes the report of one kind of item (1 network variable types, 2 configuration
    /// property types, 3 enumerations, 4 functional profiles) in a mode (1 XML, 2 scripts).
    virtual bool ReportKind(uint32_t kind, int mode, std::string* err) = 0;
    /// The first item of the script reports since the last call that got no module because an
    /// item written before in the run holds its file, as an error text; empty when none.
    virtual std::string TakeScriptFailure() { return {}; }
    /// True when the set's local report folder is its own; false, with the error (logged),
    /// when another set of its program ID and scope reports into it.
    virtual bool HasOwnReportFolder(std::string*) { return true; }
    /// Takes the set's options from the preferences.
    virtual bool ApplyReportOptions(CPersist& preferences, std::string* err) = 0;
    /// Binds the set's formatter.
    virtual bool Prepare() = 0;
    /// The set's local report folder under `base`.
    virtual std::string GetReportFolder(const std::string& base) const = 0;
    /// The model's set behind this one (null for a stand-in).
    virtual drf::CSet* GetModelSet() { return nullptr; }
};

/// The catalog of one report request.
class IJobCatalog {
public:
    virtual ~IJobCatalog() = default;

    /// Opens the catalog of a folder (mode 1); false with the reason.
    virtual bool Open(const std::string& folder, std::string* err) = 0;
    /// Hands the request and the host's language list to the catalog.
    virtual void SetRequest(int32_t reportType, const std::string& setName,
                            const std::string& itemName, uintptr_t parameter,
                            const std::string& languages) = 0;
    /// The sets in catalog order; they live as long as the catalog.
    virtual std::vector<IJobSet*> GetSets() = 0;
    /// The first set whose simple name equals the text ignoring case, or null.
    virtual IJobSet* FindSetBySimpleName(const std::string& name) = 0;
    /// The set that wraps a set of the model, or null.
    virtual IJobSet* FindModelSet(const drf::CSet& set) = 0;
    /// Writes the root index page of the report; false with the reason.
    virtual bool WriteRootIndex(CPersist& preferences, int32_t reportType, const std::string& title,
                                std::string* err) = 0;
    /// Target "talvo": fills the script-module generator's special actions and starts its run
    /// on the calling thread; EndScriptRun ends that run on the same thread.
    virtual void BeginScriptRun() = 0;
    virtual void EndScriptRun() = 0;
};

}  // namespace quirram
