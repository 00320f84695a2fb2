// Small services of the resource model: error texts, message boxes, sentences, folder paths.
#include "quirram/model/core/utilities.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "platform/base/error_text.h"

std::string GetSystemErrorText(int code) {
    return platform::base::systemErrorText(code);
}

void TerminateSentence(std::string& text) {
    const char* white = " \t\r\n\v\f";
    size_t b = text.find_first_not_of(white);
    if (b == std::string::npos) {
        text = ".";
        return;
    }
    size_t e = text.find_last_not_of(white);
    text = text.substr(b, e - b + 1);
    if (std::strchr(".;?!\":", text.back()) == nullptr) {
        text += '.';
    }
}

namespace {

// Creates one folder; an existing folder counts as created, an existing file does not.
int makeFolder(const std::string& path, bool* made = nullptr) {
    if (::mkdir(path.c_str(), 0777) == 0) {
        if (made != nullptr) {
            *made = true;
        }
        return 0;
    }
    int error = errno;
    if (error == EEXIST) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            return 0;
        }
        return ENOTDIR;
    }
    return error;
}

std::atomic<MessageBoxHandler> gMessageBox{nullptr};

}  // namespace

bool CreateFolderPath(const std::string& path, std::string* err, bool* made) {
    if (made != nullptr) {
        *made = false;
    }
    // Mostly only the last level is missing, or nothing: one mkdir then, or a look at what
    // stands there; the walk only when neither does.
    if (!path.empty() && ::mkdir(path.c_str(), 0777) == 0) {
        if (made != nullptr) {
            *made = true;
        }
        return true;
    }
    struct stat st;
    if (!path.empty() && errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return true;
    }
    std::string root;
    std::string rest = path;
    if (!rest.empty() && rest[0] == '/') {
        root = "/";
        rest.erase(0, 1);
    }
    int error = 0;
    size_t from = 0;
    while (error == 0) {
        size_t slash = rest.find('/', from);
        if (slash == std::string::npos) {
            break;
        }
        if (slash > 0 && rest[slash - 1] != '/') {
            error = makeFolder(root + rest.substr(0, slash));
        }
        from = slash + 1;
    }
    if (error == 0 && !rest.empty()) {
        error = makeFolder(root + rest, made);
    }
    if (error != 0) {
        if (err != nullptr) {
            *err = GetSystemErrorText(error);
        }
        return false;
    }
    return true;
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    gMessageBox.store(handler);
}

int ShowMessageBox(unsigned type, const std::string& text) {
    MessageBoxHandler handler = gMessageBox.load();
    return handler != nullptr ? handler(type, text) : kMessageBoxOk;
}
