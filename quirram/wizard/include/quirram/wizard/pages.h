// The pages of the report wizard: Welcome, User, Languages, Tools, AutoDependencies, Server,
// Finish and Progress.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "quirram/model/core/string_enum.h"
#include "quirram/wizard/page.h"
#include "quirram/wizard/services.h"

namespace quirram {

class IJobSet;

/// The Welcome page: output folder, hosting, target platform and whether every option is shown.
class CPageWelcome : public CPage {
public:
    enum Id {
        kLocationLabel = 203,
        kOutputFolder = 204,
        kBrowse = 205,
        kShowAll = 206,
        kHosting = 241,
        kHost = 242,
        kTarget = 245,
    };
    CPageWelcome() : CPage(dialog::kWelcome, 139) {}

    void OnSetActive(CSheet& sheet) override;
    void OnControl(CSheet& sheet, int id, ControlEvent event) override;
    int OnWizardNext(CSheet& sheet) override;
    int OnWizardBack(CSheet&) override { return -1; }

protected:
    void OnInitDialog(CSheet& sheet) override;

private:
    void UpdateEnabling(CSheet& sheet);
    void UpdateButtons();
};

/// The User page: one resource file set at a time, excluded or reported locally or remotely.
class CPageUser : public CPage {
public:
    enum Id {
        kSets = 209,
        kSetLabel = 210,
        kExclude = 213,
        kLocationGroup = 215,
        kLocal = 216,
        kRemote = 217,
        kHref = 218,
    };
    CPageUser() : CPage(dialog::kUser, 147) {}

    void OnSetActive(CSheet& sheet) override;
    void OnControl(CSheet& sheet, int id, ControlEvent event) override;

    const std::string& GetCurrentSet() const { return current_; }

protected:
    void OnInitDialog(CSheet& sheet) override;

private:
    void ShowOptions(CSheet& sheet);
    void Update(CSheet& sheet);
    IJobSet* CurrentSet(CSheet& sheet) const;

    std::string current_;
};

/// The Languages page: the preferred languages of the string resources, in priority order.
class CPageLanguages : public CPage {
public:
    enum Id {
        kKnown = 220,
        kPreferredLabel = 221,
        kPreferred = 222,
        kAdd = 223,
        kRemove = 224,
        kUp = 226,
        kDown = 227,
        kKnownLabel = 236,
    };
    CPageLanguages() : CPage(dialog::kLanguages, 154) {}

    /// Appends each key of the host's list that the preferred list lacks.
    void AddLanguages(const std::string& list);
    /// The preferred keys as they stand.
    std::string GetPreferredKeys() const;

    void OnSetActive(CSheet& sheet) override;
    void OnControl(CSheet& sheet, int id, ControlEvent event) override;
    int OnWizardNext(CSheet& sheet) override;

protected:
    void OnInitDialog(CSheet& sheet) override;

private:
    void UpdateButtons();
    void Move(int from, int to, bool sortTarget);
    std::string KeyOfName(const std::string& name) const;

    std::vector<std::string> preferred_;         // keys, in priority order
    std::map<std::string, LanguageInfo> table_;  // by name
    bool tableRead_ = false;
};

/// The Tools page: where the report's templates are.
class CPageTools : public CPage {
public:
    enum Id {
        kLinkStandard = 227,
        kSpecify = 228,
        kLocationLabel = 229,
        kLocation = 230,
        kBrowse = 231,
    };
    CPageTools() : CPage(dialog::kTools, 160) {}

    void OnSetActive(CSheet& sheet) override;
    void OnControl(CSheet& sheet, int id, ControlEvent event) override;
    int OnWizardNext(CSheet& sheet) override;

protected:
    void OnInitDialog(CSheet& sheet) override;

private:
    void SetMode(bool local);
    void UpdateButtons();
    bool local_ = false;
};

/// The AutoDependencies page: whether referenced resources are reported as well.
class CPageAutoDependencies : public CPage {
public:
    enum Id { kAutoDependencies = 232 };
    CPageAutoDependencies() : CPage(dialog::kAutoDependencies, 165) {}
    int OnWizardNext(CSheet& sheet) override;

protected:
    void OnInitDialog(CSheet& sheet) override;
};

/// The Server page: the start page's name and its first stylesheet.
class CPageServer : public CPage {
public:
    enum Id {
        kRootIndex = 233,
        kRootIndexLabel = 234,
        kTransformationLabel = 235,
        kTransformation = 236,
        kBrowseIndex = 237,
        kBrowseTransformation = 238,
    };
    CPageServer() : CPage(dialog::kServer, 168) {}

    void OnSetActive(CSheet& sheet) override;
    void OnControl(CSheet& sheet, int id, ControlEvent event) override;
    int OnWizardNext(CSheet& sheet) override;

protected:
    void OnInitDialog(CSheet& sheet) override;

private:
    void UpdateButtons();
};

/// The Finish page: what is launched when the report is done.
class CPageFinish : public CPage {
public:
    enum Id { kLaunchBrowser = 235, kLaunchEditor = 243 };
    CPageFinish() : CPage(dialog::kFinish, 172) {}
    int OnWizardNext(CSheet& sheet) override;

protected:
    void OnInitDialog(CSheet& sheet) override;
};

/// The Progress page: runs the report on the worker and shows its log.
class CPageProgress : public CPage {
public:
    enum Id { kLog = 240 };
    CPageProgress() : CPage(dialog::kProgress, 223) {}

    void OnSetActive(CSheet& sheet) override;
    int OnWizardNext(CSheet&) override { return -1; }
    int OnWizardBack(CSheet&) override { return -1; }
    bool OnQueryCancel(CSheet& sheet) override;
    bool OnWizardFinish(CSheet& sheet) override;
    unsigned GetButtons() const override;
    bool CanCancelNow() const override { return !started_; }

    /// The worker's last step: Finish becomes available.
    void SetFinished() { finished_.store(true, std::memory_order_release); }
    bool IsFinished() const { return finished_.load(std::memory_order_acquire); }

protected:
    void OnInitDialog(CSheet& sheet) override;

private:
    bool started_ = false;
    std::atomic<bool> finished_{false};
};

}  // namespace quirram
