// An environment variable set for a scope, given back its earlier value (or none) at the end.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace platform::base {

/// Sets `name` to `value` while the object lives; the destructor restores what was there before,
/// so later code of the process (other tests) sees the environment it was given.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) {
            old_ = old;
        }
        ::setenv(name_.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace platform::base
