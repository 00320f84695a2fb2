// Stand-ins for the wizard's tests: a scripted window, a catalog of fake sets, a recording
// opener, folder and file choosers with set answers, a language table and a fixed clock.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/shell.h"
#include "quirram/model/links/persist.h"
#include "quirram/wizard/job_set.h"
#include "quirram/wizard/report_ui.h"
#include "quirram/wizard/services.h"

namespace wizardtest {

using namespace quirram;

/// Answers prompts from a script (Ignore once it runs out) and records everything.
class ScriptedUi : public IReportUi {
public:
    // Log, AskAbortRetryIgnore and Message take the same lock, so calls from several threads
    // append one at a time. A reader that runs beside them has to hold the public mutex too.
    void Log(int level, const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        logs.push_back({level, text});
    }
    // The prompt is recorded before the script is looked at, so unscripted prompts are kept as
    // well. With one entry in answers, the first call returns and removes it, the second returns
    // Ignore, and prompts holds both texts.
    Answer AskAbortRetryIgnore(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        prompts.push_back(text);
        if (answers.empty()) {
            return Answer::Ignore;
        }
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    // The icon is dropped; a test can check only the text.
    void Message(const std::string& text, BoxIcon) override {
        std::lock_guard<std::mutex> lock(mutex);
        boxes.push_back(text);
    }
    // waits is a balance, not a total: it is back at 0 once every begin has had its end. finishes
    // only goes up.
    void BeginWaitCursor() override { ++waits; }
    void EndWaitCursor() override { --waits; }
    void EnableFinish() override { ++finishes; }

    struct Line {
        int level;
        std::string text;
        // Equality over level and text lets a test compare the whole of logs with an expected
        // list.
        bool operator==(const Line&) const = default;
    };
    std::mutex mutex;
    std::vector<Line> logs;
    std::vector<std::string> prompts;
    std::vector<std::string> boxes;
    std::deque<Answer> answers;
    int waits = 0;
    int finishes = 0;
};

/// A set whose operations answer what the test says and record what was asked.
class FakeSet : public IJobSet {
public:
    FakeSet(const std::string& label, std::string simpleName)
        : identity_(label), simpleName_(std::move(simpleName)) {}

    const CId& GetIdentity() const override { return identity_; }
    std::string GetSimpleName() const override { return simpleName_; }
    std::string GetLocationHref() const override { return locationHref; }
    void SelectKind(int32_t type) override { selected.push_back(type); }
    bool Load(int32_t type, const std::string& item, std::string* err) override {
        // The call is recorded before its result is drawn, so a failed load appears in calls too.
        // Type 2 with item "a" gives "load 2 a".
        calls.push_back("load " + std::to_string(type) + " " + item);
        return Next(loadResults, err);
    }
    bool ResolveReferences(uint32_t& counter, std::string* err) override {
        calls.push_back("resolve");
        // The hook runs before newJobs and resolveResults are read, so what it queues there can
        // still take effect in this same call.
        if (onResolve) {
            onResolve();
        }
        if (!newJobs.empty()) {
            // The amount is added to the caller's counter, not assigned. With a counter of 3 and
            // newJobs {2, 0}, the first call makes it 5 and the second leaves it there. This
            // happens even when the call then returns false.
            counter += newJobs.front();
            newJobs.pop_front();
        }
        return Next(resolveResults, err);
    }
    bool ReportKind(uint32_t kind, int mode, std::string* err) override {
        calls.push_back("report " + std::to_string(kind) + " mode " + std::to_string(mode));
        return Next(reportResults, err);
    }
    // The exchange leaves an empty string behind, so a second call reports no failure until the
    // test sets one again.
    std::string TakeScriptFailure() override { return std::exchange(scriptFailure, {}); }
    // Counted in folderAsks rather than listed in calls, so asking does not disturb an expected
    // call sequence. On success err is left untouched.
    bool HasOwnReportFolder(std::string* err) override {
        ++folderAsks;
        if (othersFolder.empty()) {
            return true;
        }
        if (err != nullptr) {
            *err = othersFolder;
        }
        return false;
    }
    // Shares calls with Load, ResolveReferences, ReportKind and Prepare, so the order among these
    // steps can be checked from one list.
    bool ApplyReportOptions(CPersist&, std::string*) override {
        calls.push_back("apply");
        return true;
    }
    bool Prepare() override {
        calls.push_back("prepare");
        return true;
    }
    std::string GetReportFolder(const std::string& base) const override {
        return base + "/" + identity_.GetText();
    }

    /// Results to give in turn (true once a list runs out); a false one sets `failure`.
    std::deque<bool> loadResults, resolveResults, reportResults;
    std::deque<uint32_t> newJobs;
    std::function<void()> onResolve;
    std::string failure = "it broke";
    /// What TakeScriptFailure hands over once.
    std::string scriptFailure;
    /// The reason HasOwnReportFolder fails with; empty: the folder is the set's own.
    std::string othersFolder;
    int folderAsks = 0;
    std::string locationHref = "http://std.example/0000000000000000-0";
    std::vector<int32_t> selected;
    std::vector<std::string> calls;

private:
    // Takes the queue by reference and uses up one result per call. With {false}, the first call
    // fails and copies failure to err, and the next succeeds. err may be null and is not written
    // on success.
    bool Next(std::deque<bool>& results, std::string* err) {
        if (results.empty()) {
            return true;
        }
        bool ok = results.front();
        results.pop_front();
        if (!ok && err != nullptr) {
            *err = failure;
        }
        return ok;
    }

    CId identity_;
    std::string simpleName_;
};

/// A catalog of fake sets, shared with the test through `state`.
struct CatalogState {
    // Held by pointer so that a FakeSet keeps its address when the vector grows. References from
    // Add and pointers from GetSets stay valid as long as the element itself is not removed.
    std::vector<std::unique_ptr<FakeSet>> sets;
    std::string openedFolder;
    std::string openError;  ///< the reason Open fails with; empty: it succeeds
    // Stays -1 until SetRequest stores a type.
    int32_t requestType = -1;
    std::string requestSet, requestItem, languages;
    uintptr_t parameter = 0;
    bool indexResult = true;
    std::string indexFailure;
    int indexWrites = 0;
    int scriptInits = 0;
    int scriptEnds = 0;
    std::string indexTitle;

    FakeSet& Add(const std::string& label, const std::string& simpleName) {
        sets.push_back(std::make_unique<FakeSet>(label, simpleName));
        return *sets.back();
    }
};

class FakeCatalog : public IJobCatalog {
public:
    // The state is co-owned, so a test that keeps its own pointer can still read the records after
    // the catalog is destroyed.
    explicit FakeCatalog(std::shared_ptr<CatalogState> state) : state_(std::move(state)) {}

    bool Open(const std::string& folder, std::string* err) override {
        // Stored before the outcome is decided, so a failed Open leaves its folder here too.
        state_->openedFolder = folder;
        // As the model's catalog does, a success says so too.
        if (err != nullptr) {
            *err = state_->openError.empty() ? "No error." : state_->openError;
        }
        // Success is told by the return value alone; err holds text in both cases, so a caller
        // cannot test it for emptiness.
        return state_->openError.empty();
    }
    void SetRequest(int32_t type, const std::string& set, const std::string& item,
                    uintptr_t parameter, const std::string& languages) override {
        state_->requestType = type;
        state_->requestSet = set;
        state_->requestItem = item;
        state_->parameter = parameter;
        state_->languages = languages;
    }
    // The pointers are borrowed, in the order of Add; the state keeps ownership.
    std::vector<IJobSet*> GetSets() override {
        std::vector<IJobSet*> sets;
        for (auto& s : state_->sets) {
            sets.push_back(s.get());
        }
        return sets;
    }
    IJobSet* FindSetBySimpleName(const std::string& name) override {
        for (auto& s : state_->sets) {
            // Both names are copied because the loop below lowers them in place. "Base" thus finds
            // "BASE", and of several matches the one added first wins.
            std::string a = s->GetSimpleName(), b = name;
            for (auto* t : {&a, &b}) {
                for (char& c : *t) {
                    // tolower is undefined for negative values other than EOF, which a plain char
                    // above 127 can become, hence the step through unsigned char.
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
            }
            if (a == b) {
                return s.get();
            }
        }
        return nullptr;
    }
    IJobSet* FindModelSet(const drf::CSet&) override { return nullptr; }
    bool WriteRootIndex(CPersist&, int32_t, const std::string& title, std::string* err) override {
        // The count and the title are kept for failed writes too. Unlike Open, err is written only
        // on failure.
        ++state_->indexWrites;
        state_->indexTitle = title;
        if (!state_->indexResult && err != nullptr) {
            *err = state_->indexFailure;
        }
        return state_->indexResult;
    }
    void BeginScriptRun() override { ++state_->scriptInits; }
    void EndScriptRun() override { ++state_->scriptEnds; }

private:
    std::shared_ptr<CatalogState> state_;
};

/// Records each launch and answers with a set result.
class RecordingOpener : public platform::shell::Opener {
public:
    int32_t OpenDocument(const std::string& path) override {
        opened.push_back(path);
        return documentResult;
    }
    int32_t RunProgram(const std::string& program,
                       const std::vector<std::string>& arguments) override {
        // programs and programArguments grow together, so the same index in both describes one
        // launch, whether or not it succeeded.
        programs.push_back(program);
        programArguments.push_back(arguments);
        return programResult;
    }
    std::vector<std::string> opened;
    std::vector<std::string> programs;
    std::vector<std::vector<std::string>> programArguments;
    int32_t documentResult = platform::shell::kStarted;
    int32_t programResult = platform::shell::kStarted;
};

class FixedClock : public IClock {
public:
    std::tm LocalTime() const override {
        // Zeroed first, so the fields not set below, the date among them, are 0. A tm_mday of 0 is
        // no real day; only the time of day is meaningful, 08:31:05 by default.
        std::tm t{};
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        return t;
    }
    int hour = 8, minute = 31, second = 5;
};

class FakeFolderBrowser : public IFolderBrowser {
public:
    std::optional<std::string> BrowseFolder(const std::string& title, uint32_t flags,
                                            const std::string& start) override {
        titles.push_back(title);
        starts.push_back(start);
        // The parameter hides the member of the same name, so this-> is needed to reach the list.
        this->flags.push_back(flags);
        return answer;
    }
    // Empty unless the test sets it, and then BrowseFolder returns no folder. It is not used up:
    // every call gives the same answer.
    std::optional<std::string> answer;
    std::vector<std::string> titles;
    std::vector<std::string> starts;
    std::vector<uint32_t> flags;
};

class FakeFileDialog : public IFileDialog {
public:
    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override {
        requests.push_back(request);
        return answer;
    }
    std::optional<std::string> answer;
    std::vector<FileDialogRequest> requests;
};

class FakeLanguages : public ILanguageTable {
public:
    bool GetCount(uint32_t& count) override {
        // The count is filled in even when countWorks is false and the call reports failure.
        count = static_cast<uint32_t>(rows.size());
        return countWorks;
    }
    bool GetInfo(uint32_t index, LanguageInfo& info) override {
        ++calls;
        // Indexes start at 1: with two rows, 1 and 2 are valid, while 0 and 3 leave info
        // untouched. Testing for 0 first also keeps index - 1 below from wrapping round.
        if (index == 0 || index > rows.size()) {
            return !stopAtCount;  // a library that never says "no more" past the count
        }
        info = rows[index - 1];
        return true;
    }
    std::vector<LanguageInfo> rows;
    bool countWorks = true;
    bool stopAtCount = true;
    // Counts every GetInfo call, including those outside the rows, so a test can see how far a
    // caller went on asking.
    int calls = 0;
};

}  // namespace wizardtest
