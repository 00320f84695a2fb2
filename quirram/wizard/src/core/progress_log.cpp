// The progress page's log and the error log file.
#include "quirram/wizard/progress_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/base/atomic_file.h"
#include "platform/base/error_text.h"
#include "platform/base/format.h"
#include "quirram/wizard/report_ui.h"

namespace quirram {

// Keeps the progress log in two lists behind one mutex: time-stamped lines for display, newest
// first, and the bare texts of lines with a non-zero level, oldest first. A view fetches what is
// new through GetUpdate, which compares the state the view hands in with the current line count
// and generation. WriteErrorLog turns the second list into the error log file, or deletes that
// file when the list is empty.
void CProgressLog::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_.clear();
    kept_.clear();
    ++generation_;
}

void CProgressLog::AddLogLine(int level, const std::string& text) {
    // Stamped and formatted before the lock, so the mutex is held just for the two insertions.
    std::tm now = clock_.LocalTime();
    std::string line =
        platform::base::format("%02d:%02d:%02d ", now.tm_hour, now.tm_min, now.tm_sec) + text;
    std::lock_guard<std::mutex> lock(mutex_);
    if (level != 0) {
        kept_.push_back(text);
    }
    shown_.push_front(std::move(line));
}

std::string CProgressLog::GetText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text;
    for (const std::string& line : shown_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

CProgressLog::Update CProgressLog::GetUpdate(ViewState& view) const {
    std::lock_guard<std::mutex> lock(mutex_);
    Update update;
    // The generation catches a clear that the line count hides: a view that saw 5 lines before a
    // clear, with 7 added since, needs all 7 and not the last 2.
    update.replace = view.generation != generation_ || view.lines > shown_.size();
    // New lines sit at the front: with 5 shown and 3 seen, entries 0 and 1 are sent, to go above
    // the text the view already has.
    size_t count = update.replace ? shown_.size() : shown_.size() - view.lines;
    for (size_t i = 0; i < count; ++i) {
        update.text += shown_[i];
        update.text += "\r\n";
    }
    view.lines = shown_.size();
    view.generation = generation_;
    return update;
}

std::string CProgressLog::GetNewestLine() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_.empty() ? std::string() : shown_.front();
}

size_t CProgressLog::GetLineCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_.size();
}

std::vector<std::string> CProgressLog::GetKeptLines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_;
}

bool CProgressLog::WriteErrorLog(const std::string& folder, std::string* err) const {
    std::string path = folder.empty() ? std::string(kErrorLogName)
                                      : folder + (folder.back() == '/' ? "" : "/") + kErrorLogName;
    // Works on a copy, so adding lines is not blocked during the file access.
    std::vector<std::string> kept = GetKeptLines();
    if (kept.empty()) {
        // A file that is already absent counts as deleted.
        if (std::remove(path.c_str()) != 0 && errno != ENOENT) {
            if (err != nullptr) {
                *err = platform::base::format("Cannot delete %s: %s", path,
                                              platform::base::systemErrorText(errno));
            }
            return false;
        }
        return true;
    }
    // As a text-mode file: every line feed, also one inside a text, becomes CR LF.
    std::string content;
    for (const std::string& line : kept) {
        for (char c : line) {
            if (c == '\n') {
                content += '\r';
            }
            content += c;
        }
        content += "\r\n";
    }
    return platform::base::writeFileAtomic(path, content, platform::base::LineEnds::AsIs, err);
}

}  // namespace quirram
