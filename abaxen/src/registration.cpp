// Writes and removes the automation class's keys.
#include "registration.h"

#include "platform/registry.h"

namespace abaxen {

namespace reg = platform::registry;

namespace {

// Keeps the first failure's reason.
class Outcome {
public:
    // A null `why` is allowed: failures then show only in ok().
    explicit Outcome(std::string* why) : why_(why) {}
    void check(reg::Result r) {
        if (r != reg::kSuccess) {
            fail(reg::failureText(r));
        }
    }
    void fail(const std::string& text) {
        // ok_ is still true only for the first failure, so it must be tested before the line below
        // clears it; later reasons are dropped.
        if (ok_ && why_) {
            *why_ = text;
        }
        ok_ = false;
    }
    bool ok() const { return ok_; }

private:
    std::string* why_;
    bool ok_ = true;
};

// The empty value name addresses the key's default value. A failed create skips the write, so
// `outcome` receives one result per entry, that of the step that failed or of the final write.
void writeDefault(const std::string& path, const std::string& text, Outcome& outcome) {
    reg::Key key;
    reg::Result r = reg::Key::root(reg::Hive::ClassesRoot).create(path, reg::kWrite, key);
    if (r == reg::kSuccess) {
        r = key.setText("", text);
    }
    outcome.check(r);
}

}  // namespace

// The entries link both ways: the ProgID's CLSID subkey leads to the class key, and the class
// key's ProgID subkey leads back. Since each write reports to `outcome` and none returns early,
// one failure does not stop the others.
bool RegisterServer(const std::string& programPath, std::string* why) {
    Outcome outcome(why);
    const std::string classKey = std::string("CLSID\\") + kClassId;
    writeDefault(kProgId, kClassDescription, outcome);
    writeDefault(std::string(kProgId) + "\\CLSID", kClassId, outcome);
    writeDefault(classKey, kClassDescription, outcome);
    // The in-process handler of the original system; nothing here loads it.
    writeDefault(classKey + "\\InprocHandler32", "ole32.dll", outcome);
    writeDefault(classKey + "\\LocalServer32", programPath, outcome);
    writeDefault(classKey + "\\ProgID", kProgId, outcome);
    writeDefault(classKey + "\\Programmable", "", outcome);
    writeDefault(classKey + "\\TypeLib", kClassId, outcome);
    return outcome.ok();
}

bool UnregisterServer(std::string* why) {
    Outcome outcome(why);
    reg::Key root = reg::Key::root(reg::Hive::ClassesRoot);
    // The text of the failed deletion is taken before the probe below, so the reason reported is
    // the deletion's and not the probe's. Any probe result other than "not found", even a refused
    // read, counts as a key that is still there.
    auto remove = [&](const std::string& path) {
        reg::Result r = root.deleteKey(path);
        if (r != reg::kSuccess) {
            const std::string text = reg::failureText(r);
            // A key that is not there is removed already.
            reg::Key existing;
            if (root.open(path, reg::kRead, existing) != reg::kFileNotFound) {
                outcome.fail(text);
            }
        }
    };
    const std::string classKey = std::string("CLSID\\") + kClassId;
    // Children go before their parent, so the class key has none of these left when its turn
    // comes. RegisterServer writes no Version key; its absence passes as already removed.
    for (const char* sub : {"\\Version", "\\TypeLib", "\\Programmable", "\\ProgID",
                            "\\LocalServer32", "\\InprocHandler32"}) {
        remove(classKey + sub);
    }
    remove(classKey);
    remove(std::string(kProgId) + "\\CLSID");
    remove(kProgId);
    return outcome.ok();
}

}  // namespace abaxen
