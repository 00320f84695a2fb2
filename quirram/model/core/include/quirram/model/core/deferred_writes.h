// The report files that a run holds back to write together, in order with its log lines.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quirram {

/// Writes of report files taken as they come and done later, one after the other, so that the
/// system's file paths stay warm between them, with every log line made meanwhile kept in its
/// place among them. Steps come in groups (a job's files): a write that fails drops the rest of
/// its group, lines and writes, as a job that stops at its first failed file would, and the
/// group's end hears the reason. One thread; not copyable.
class CDeferredWrites {
public:
    /// Writes `bytes` to the file at `path`; false with the reason in *err when it failed.
    using Write =
        std::function<bool(std::string_view bytes, const std::string& path, std::string* err)>;
    /// The end of a group: `failure` is the reason of the write that failed in it, or null.
    using GroupEnd = std::function<void(const std::string* failure)>;
    /// Where a line goes when its turn comes.
    using Emit = std::function<void(int level, std::string&& text)>;

    explicit CDeferredWrites(Emit emit) : emit_(std::move(emit)) {}
    CDeferredWrites(const CDeferredWrites&) = delete;
    CDeferredWrites& operator=(const CDeferredWrites&) = delete;

    /// From now on steps are taken; `room` bytes of writes fit without the room growing.
    void Start(std::size_t room = 0);
    /// Does every step taken, then takes none; a group still open then ends unheard.
    void Finish();
    /// Whether steps are taken now: after Start and before Finish, except while the steps are
    /// done (a step that logs or writes then does so at once).
    bool Taking() const { return started_ && !flushing_; }

    /// A log line, in its place.
    void AddLine(int level, std::string&& text);
    /// Where the bytes of the next write are made: appended, they wait there, the room kept
    /// from one run of the thread to the next.
    std::string& Room() { return room_; }
    /// A write to `path` of the bytes appended to Room() since the last write was taken. A
    /// write of two pointers' size is held without a block of its own.
    void AddWrite(std::string_view path, Write write);
    /// Ends the present group.
    void EndGroup(GroupEnd end);

    /// Does the steps taken so far, oldest first. A group that a write of it failed in stays
    /// failed until its end: its later steps are dropped as they come.
    void Flush();
    /// Whether a write to `path` waits: whoever reads the file first flushes.
    bool Holds(std::string_view path) const;
    /// The bytes of the writes that wait.
    std::size_t Bytes() const { return bytes_; }

private:
    struct Step {
        enum class Kind { Line, Write, End } kind;
        int level = 0;
        std::string text;  // a line's
        // A write's bytes in the room, its path behind them.
        std::size_t offset = 0;
        std::size_t size = 0;
        std::size_t pathSize = 0;
        Write write;
        GroupEnd end;

        std::string_view PathIn(std::string_view room) const {
            return room.substr(offset + size, pathSize);
        }
    };
    // The room and steps that the thread keeps from one run to the next.
    struct Kept;
    static Kept& ThreadKept();

    Emit emit_;
    std::vector<Step> steps_;
    std::string room_;
    // The path of the write being done.
    std::string path_;
    // The bytes of the room that writes took, and of those the files'.
    std::size_t taken_ = 0;
    std::size_t bytes_ = 0;
    bool started_ = false;
    bool flushing_ = false;
    // A group whose write failed, until its end is done: the reason.
    bool failed_ = false;
    std::string failure_;
    // The group being taken had a write fail: its steps are dropped until its end is taken.
    bool dropping_ = false;
};

}  // namespace quirram
