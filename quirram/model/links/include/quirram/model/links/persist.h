// The report wizard's preferences, kept in the registry under the snap-in key.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "quirram/model/links/link.h"

/// Every choice of the report wizard: output, target, shown options, templates, index page,
/// launches, and for each resource file set whether it is reported and where. Lives in HKLM
/// "<snap-in key>\Preferences" with one subkey a set under "Sets".
class CPersist {
public:
    /// One preference value.
    template <typename T, typename A>
    class CData {
    public:
        explicit CData(A value) : value_(value) {}
        CData(const CData&) = default;
        CData& operator=(const CData&) = default;
        virtual ~CData() = default;
        T Get() const { return value_; }
        void Set(A value) { value_ = value; }

    private:
        T value_;
    };
    using CNumber = CData<uint32_t, uint32_t>;
    using CText = CData<std::string, const std::string&>;
    using CFlag = CData<bool, bool>;

    /// A set's options: its Exclude flag and a link of which the local flag, href and folder
    /// are used.
    using SetOptions = std::pair<bool, drf::CLink>;
    /// Keyed by the set's display text, case-sensitively.
    using SetMap = std::map<std::string, SetOptions>;

    /// The longest text that a load reads back (in bytes, no NUL is stored).
    static constexpr size_t kMaxTextBytes = 255;

    /// The defaults, then Load; a failed load's text is kept for GetLoadError.
    CPersist();
    CPersist(const CPersist&) = default;
    CPersist& operator=(const CPersist&) = default;
    virtual ~CPersist() = default;

    /// Reads the usage-hint editor path from the snap-in key and every value and set from the
    /// "Preferences" key, then advances the user level. A value that is missing keeps what the
    /// member holds and does not stop the reads after it; a value of the wrong type or too long
    /// keeps it too and is named in `err`. True when every value and every set's value was read.
    bool Load(std::string* err = nullptr);

    /// Writes every value and each set's subkey, into the hive file at once at the end. A text
    /// longer than kMaxTextBytes is not written (the stored value stays) and is named in `err`;
    /// a registry write that fails stops the save, and a hive file that cannot be written keeps
    /// none of it. True when everything was written.
    bool Save(std::string* err = nullptr);

    /// What the constructor's load reported; empty when it read everything it found.
    const std::string& GetLoadError() const { return loadError_; }

    /// The target platform is "talvo" (any case): script modules instead of XML reports.
    bool IsTalvoTarget() const;

    drf::CLink& GetTemplates() { return templates_; }
    const drf::CLink& GetTemplates() const { return templates_; }
    bool GetUseLocalTemplates() const { return templates_.IsLocal(); }
    void SetUseLocalTemplates(bool local) { templates_.SetLocal(local); }
    std::string GetRemoteTemplatesHref() const { return templates_.GetHref(); }
    void SetRemoteTemplatesHref(const std::string& href) { templates_.SetHref(href); }
    std::string GetTemplatesFolder() const { return templates_.GetFolder(); }
    void SetTemplatesFolder(const std::string& folder) { templates_.SetFolder(folder); }

    uint32_t GetUserLevel() const { return userLevel_.Get(); }
    void SetUserLevel(uint32_t level) { userLevel_.Set(level); }
    std::string GetOutputFolder() const { return outputFolder_.Get(); }
    void SetOutputFolder(const std::string& folder) { outputFolder_.Set(folder); }
    bool GetShowAllOptions() const { return showAllOptions_.Get(); }
    void SetShowAllOptions(bool on) { showAllOptions_.Set(on); }
    bool GetMustConfirmAllOptions() const { return mustConfirmAllOptions_.Get(); }
    void SetMustConfirmAllOptions(bool on) { mustConfirmAllOptions_.Set(on); }
    std::string GetLanguages() const { return languages_.Get(); }
    void SetLanguages(const std::string& languages) { languages_.Set(languages); }
    bool GetAutoDependencies() const { return autoDependencies_.Get(); }
    void SetAutoDependencies(bool on) { autoDependencies_.Set(on); }
    std::string GetRootIndex() const { return rootIndex_.Get(); }
    void SetRootIndex(const std::string& name) { rootIndex_.Set(name); }
    std::string GetRootTransformation() const { return rootTransformation_.Get(); }
    void SetRootTransformation(const std::string& name) { rootTransformation_.Set(name); }
    bool GetAutoLaunch() const { return autoLaunch_.Get(); }
    void SetAutoLaunch(bool on) { autoLaunch_.Set(on); }
    bool GetLaunchPml() const { return launchPml_.Get(); }
    void SetLaunchPml(bool on) { launchPml_.Set(on); }
    bool GetPrepareForHosting() const { return prepareForHosting_.Get(); }
    void SetPrepareForHosting(bool on) { prepareForHosting_.Set(on); }
    std::string GetHost() const { return host_.Get(); }
    void SetHost(const std::string& host) { host_.Set(host); }
    /// The usage-hint editor's program path, read from the snap-in key; never saved.
    std::string GetPmlPath() const { return pmlPath_.Get(); }
    void SetPmlPath(const std::string& path) { pmlPath_.Set(path); }
    std::string GetTargetPlatform() const { return targetPlatform_.Get(); }
    void SetTargetPlatform(const std::string& target) { targetPlatform_.Set(target); }

    /// Per-set accessors by the set's display text. Each first makes the set's entry when it has
    /// none: not excluded, local, empty href and folder.
    bool GetExclude(const std::string& set) { return AddSet(set).first; }
    void SetExclude(const std::string& set, bool exclude) { AddSet(set).first = exclude; }
    bool GetLocal(const std::string& set) { return AddSet(set).second.IsLocal(); }
    void SetLocal(const std::string& set, bool local) { AddSet(set).second.SetLocal(local); }
    std::string GetHref(const std::string& set) { return AddSet(set).second.GetHref(); }
    void SetHref(const std::string& set, const std::string& href) {
        AddSet(set).second.SetHref(href);
    }
    std::string GetFolder(const std::string& set) { return AddSet(set).second.GetFolder(); }
    void SetFolder(const std::string& set, const std::string& folder) {
        AddSet(set).second.SetFolder(folder);
    }
    drf::CLink& GetSetLink(const std::string& set) { return AddSet(set).second; }
    void SetSetLink(const std::string& set, const drf::CLink& link) { AddSet(set).second = link; }

    const SetMap& GetSets() const { return sets_; }

private:
    SetOptions& AddSet(const std::string& set);
    void AdvanceUserLevel();

    SetMap sets_;
    drf::CLink templates_;
    CNumber userLevel_{0};
    CText outputFolder_{""};
    CFlag showAllOptions_{true};
    CFlag mustConfirmAllOptions_{true};
    CText languages_{""};
    CFlag autoDependencies_{true};
    CText rootIndex_{"index.html"};
    CText rootTransformation_{"index.xsl"};
    CFlag autoLaunch_{false};
    CFlag launchPml_{false};
    CFlag prepareForHosting_{false};
    CText host_{""};
    CText pmlPath_{""};
    CText targetPlatform_{"xml"};
    std::string loadError_;
};
