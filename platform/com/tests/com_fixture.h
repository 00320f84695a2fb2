// Test support: a registry of its own per test, an HKCR snapshot, and running the tools.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <platform/com.h>
#include <platform/registry.h>

extern char** environ;

namespace comtest {

namespace reg = platform::registry;

/// Every key and value under HKCR as "path" and "path|name=data" lines, sorted, so two
/// snapshots compare exactly.
inline void snapshotKey(const reg::Key& key, const std::string& path, std::set<std::string>* out) {
    out->insert(path);
    std::string name, data;
    uint32_t type = 0;
    for (uint32_t i = 0; key.enumValue(i, &name, &type, &data) == reg::kSuccess; ++i) {
        if (!data.empty() && data.back() == '\0') {
            data.pop_back();
        }
        out->insert(path + "|" + name + "=" + data);
    }
    for (uint32_t i = 0; key.enumKey(i, &name) == reg::kSuccess; ++i) {
        reg::Key sub;
        if (key.open(name, reg::kRead, sub) == reg::kSuccess) {
            snapshotKey(sub, path.empty() ? name : path + "\\" + name, out);
        }
    }
}

inline std::set<std::string> snapshotClasses() {
    std::set<std::string> out;
    snapshotKey(reg::Key::root(reg::Hive::ClassesRoot), "", &out);
    return out;
}

/// Lines of `after` that `before` lacks.
inline std::set<std::string> added(const std::set<std::string>& before,
                                   const std::set<std::string>& after) {
    std::set<std::string> r;
    for (const auto& s : after) {
        if (!before.count(s)) {
            r.insert(s);
        }
    }
    return r;
}

/// A fresh registry folder for each test (children started by the test inherit it).
class ComTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = (std::filesystem::temp_directory_path() / "mirabus-com-XXXXXX").string();
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        root_ = t;
        ::setenv("MIRABUS_REGISTRY", (root_ + "/registry").c_str(), 1);
        ::setenv("MIRABUS_REGISTRY_VOLATILE", (root_ + "/volatile").c_str(), 1);
        ASSERT_EQ(platform::com::CoInitializeEx(nullptr, platform::com::COINIT_APARTMENTTHREADED),
                  platform::com::S_OK);
    }
    void TearDown() override {
        platform::com::CoUninitialize();
        reg::hooks::failWritesAfter(-1);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::string root_;
};

struct ToolResult {
    int status = -1;
    std::string out;
    std::string err;
};

/// Runs a program with arguments and collects its standard output and standard error.
inline ToolResult runTool(const std::vector<std::string>& argv) {
    ToolResult r;
    int fds[2], errFds[2];
    if (pipe(fds) != 0) {
        return r;
    }
    if (pipe(errFds) != 0) {
        close(fds[0]);
        close(fds[1]);
        return r;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, errFds[1], 2);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addclose(&fa, errFds[0]);
    std::vector<std::string> args = argv;
    std::vector<char*> ptrs;
    for (auto& a : args) {
        ptrs.push_back(a.data());
    }
    ptrs.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, ptrs[0], &fa, nullptr, ptrs.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    close(errFds[1]);
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        // The tools write little to standard error: it fits the pipe while the output is read.
        while ((n = read(fds[0], buf, sizeof buf)) > 0) {
            r.out.append(buf, static_cast<size_t>(n));
        }
        while ((n = read(errFds[0], buf, sizeof buf)) > 0) {
            r.err.append(buf, static_cast<size_t>(n));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(fds[0]);
    close(errFds[0]);
    return r;
}

}  // namespace comtest
