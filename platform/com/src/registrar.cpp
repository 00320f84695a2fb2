// Writing and removing the keys of a registration script under HKEY_CLASSES_ROOT.
#include <platform/registry.h>

#include "platform/com/object.h"
#include "platform/com/registrar.h"

namespace platform::com {

namespace reg = platform::registry;

namespace {

// Applies a tree of registry keys under HKEY_CLASSES_ROOT, or takes it away again. Both directions
// first resolve the whole script, replacing %NAME% placeholders in names and data, so a bad script
// fails before the registry is touched. Writing then walks the tree from parent to child and stops
// at the first error, whereas removal works from the children up and carries on past errors. The
// flag on each key decides whether its subtree is deleted outright, kept, or removed only when
// empty.
HRESULT substitute(const std::string& in, const Substitutions& vars, std::string* out) {
    std::string r;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            r.push_back(in[i]);
            continue;
        }
        // A placeholder runs to the next percent sign, and an unclosed one is an error. In
        // "a%MODULE%b" the name is MODULE; "%%" gives an empty name and yields a single percent
        // sign.
        size_t end = in.find('%', i + 1);
        if (end == std::string::npos) {
            return E_INVALIDARG;
        }
        std::string name = in.substr(i + 1, end - i - 1);
        if (name.empty()) {
            r.push_back('%');
        } else {
            const std::string* value = nullptr;
            for (const auto& [n, v] : vars) {
                if (n == name) {
                    // The search does not stop here, so the last of several variables with the
                    // same name wins.
                    value = &v;
                }
            }
            if (!value) {
                return E_INVALIDARG;
            }
            r += *value;
        }
        // Jumps to the closing percent sign; the loop's increment then steps past it. Substituted
        // text is not scanned again.
        i = end;
    }
    *out = std::move(r);
    return S_OK;
}

HRESULT resolve(const RegKey& in, const Substitutions& vars, RegKey* out) {
    std::string name;
    HRESULT hr = substitute(in.name, vars, &name);
    if (FAILED(hr)) {
        return hr;
    }
    // Tested after substitution, so a variable's value cannot introduce a backslash either. Each
    // RegKey stands for exactly one level.
    if (name.empty() || name.find('\\') != std::string::npos) {
        return E_INVALIDARG;
    }
    RegKey r(name);
    r.flag = in.flag;
    if (in.defaultValue) {
        std::string v;
        if (FAILED(hr = substitute(*in.defaultValue, vars, &v))) {
            return hr;
        }
        r.defaultValue = std::move(v);
    }
    for (const auto& [n, d] : in.values) {
        std::string vn, vd;
        if (FAILED(hr = substitute(n, vars, &vn)) || FAILED(hr = substitute(d, vars, &vd))) {
            return hr;
        }
        r.values.emplace_back(std::move(vn), std::move(vd));
    }
    for (const RegKey& sub : in.subkeys) {
        RegKey s("");
        if (FAILED(hr = resolve(sub, vars, &s))) {
            return hr;
        }
        r.subkeys.push_back(std::move(s));
    }
    *out = std::move(r);
    return S_OK;
}

HRESULT resolveAll(std::span<const RegKey> script, const Substitutions& vars,
                   std::vector<RegKey>* out) {
    for (const RegKey& k : script) {
        RegKey r("");
        HRESULT hr = resolve(k, vars, &r);
        if (FAILED(hr)) {
            return hr;
        }
        out->push_back(std::move(r));
    }
    return S_OK;
}

// Treats a missing item as removed, which lets removal be repeated or run over a half-written
// tree.
bool gone(reg::Result r) {
    return r == reg::kSuccess || r == reg::kFileNotFound;
}

bool writeKey(const reg::Key& parent, const RegKey& k) {
    // Clears leftovers of an earlier registration, so no stale subkeys or values remain beside the
    // new ones.
    if (k.flag == KeyFlag::ForceRemove && !gone(parent.deleteTree(k.name))) {
        return false;
    }
    reg::Key key;
    if (parent.create(k.name, reg::kAllAccess, key) != reg::kSuccess) {
        return false;
    }
    if (k.defaultValue && key.setText("", *k.defaultValue) != reg::kSuccess) {
        return false;
    }
    for (const auto& [name, data] : k.values) {
        if (key.setText(name, data) != reg::kSuccess) {
            return false;
        }
    }
    for (const RegKey& sub : k.subkeys) {
        if (!writeKey(key, sub)) {
            return false;
        }
    }
    return true;
}

// Returns false if anything could not be removed. A key that does not exist counts as done, along
// with everything below it.
bool removeKey(const reg::Key& parent, const RegKey& k) {
    if (k.flag == KeyFlag::ForceRemove) {
        return gone(parent.deleteTree(k.name));
    }
    reg::Key key;
    reg::Result r = parent.open(k.name, reg::kAllAccess, key);
    if (r == reg::kFileNotFound) {
        return true;
    }
    if (r != reg::kSuccess) {
        return false;
    }
    bool ok = true;
    for (const RegKey& sub : k.subkeys) {
        // The recursive call stands to the left of && so that it runs even after an earlier
        // sibling failed.
        ok = removeKey(key, sub) && ok;
    }
    // A kept key has had its subkeys handled by now, but its own values are left alone as well.
    if (k.flag == KeyFlag::NoRemove) {
        return ok;
    }
    if (k.defaultValue) {
        ok = gone(key.deleteValue("")) && ok;
    }
    for (const auto& [name, data] : k.values) {
        ok = gone(key.deleteValue(name)) && ok;
    }
    // The key goes only when nothing that others put there is left in it.
    reg::KeyInfo info;
    if (key.info(&info) != reg::kSuccess) {
        return false;
    }
    if (info.subKeys == 0 && info.values == 0) {
        ok = gone(parent.deleteKey(k.name)) && ok;
    }
    return ok;
}

}  // namespace

HRESULT registerScript(std::span<const RegKey> script, const Substitutions& vars) {
    return guarded([&] {
        std::vector<RegKey> keys;
        HRESULT hr = resolveAll(script, vars, &keys);
        if (FAILED(hr)) {
            return hr;
        }
        reg::Key root = reg::Key::root(reg::Hive::ClassesRoot);
        for (const RegKey& k : keys) {
            if (!writeKey(root, k)) {
                // Undoes the whole script, including keys not reached yet, under the same rules as
                // unregistering. Data that a forced key replaced is not restored.
                for (const RegKey& undo : keys) {
                    removeKey(root, undo);
                }
                return SELFREG_E_CLASS;
            }
        }
        return S_OK;
    });
}

HRESULT unregisterScript(std::span<const RegKey> script, const Substitutions& vars) {
    return guarded([&] {
        std::vector<RegKey> keys;
        HRESULT hr = resolveAll(script, vars, &keys);
        if (FAILED(hr)) {
            return hr;
        }
        reg::Key root = reg::Key::root(reg::Hive::ClassesRoot);
        bool ok = true;
        for (const RegKey& k : keys) {
            ok = removeKey(root, k) && ok;
        }
        return ok ? S_OK : SELFREG_E_CLASS;
    });
}

}  // namespace platform::com
