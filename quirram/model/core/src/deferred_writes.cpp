// The report files that a run holds back to write together, in order with its log lines.
#include "quirram/model/core/deferred_writes.h"

#include <utility>

namespace quirram {

namespace {

// The room of the writes and steps that a run held back, kept for the thread's next run up to
// this much.
constexpr std::size_t kKeptRoom = std::size_t{4} << 20;
constexpr std::size_t kKeptSteps = std::size_t{1} << 14;

// A job takes a few steps a file.
constexpr std::size_t kStepRoom = 256;

}  // namespace

struct CDeferredWrites::Kept {
    std::string room;
    std::vector<Step> steps;
};

CDeferredWrites::Kept& CDeferredWrites::ThreadKept() {
    thread_local Kept kept;
    return kept;
}

void CDeferredWrites::Start(std::size_t room) {
    // Taken out while in use, so that another run meanwhile makes its own.
    if (!started_) {
        Kept& kept = ThreadKept();
        room_ = std::exchange(kept.room, std::string());
        room_.clear();
        // Made at once: a room grown file by file copies what it holds each time.
        room_.reserve(room);
        steps_ = std::exchange(kept.steps, std::vector<Step>());
        steps_.clear();
        steps_.reserve(kStepRoom);
    }
    started_ = true;
}

void CDeferredWrites::AddLine(int level, std::string&& text) {
    if (dropping_) {
        return;
    }
    Step& step = steps_.emplace_back();
    step.kind = Step::Kind::Line;
    step.level = level;
    step.text = std::move(text);
}

void CDeferredWrites::AddWrite(std::string_view path, Write write) {
    if (dropping_) {
        room_.resize(taken_);
        return;
    }
    Step& step = steps_.emplace_back();
    step.kind = Step::Kind::Write;
    step.offset = taken_;
    step.size = room_.size() - taken_;
    step.pathSize = path.size();
    step.write = std::move(write);
    bytes_ += step.size;
    room_ += path;
    taken_ = room_.size();
}

void CDeferredWrites::EndGroup(GroupEnd end) {
    dropping_ = false;
    Step& step = steps_.emplace_back();
    step.kind = Step::Kind::End;
    step.end = std::move(end);
}

void CDeferredWrites::Flush() {
    // Nothing is taken while the steps are done: what a step logs goes out at once. The room
    // of the steps is kept for the next.
    std::vector<Step> steps = std::exchange(steps_, std::vector<Step>());
    struct Flushing {
        CDeferredWrites& writes;
        std::vector<Step>& steps;
        ~Flushing() {
            writes.flushing_ = false;
            writes.room_.clear();
            writes.taken_ = 0;
            writes.bytes_ = 0;
            steps.clear();
            if (writes.steps_.empty()) {
                writes.steps_.swap(steps);
            }
        }
    } flushing{*this, steps};
    flushing_ = true;
    for (Step& step : steps) {
        switch (step.kind) {
            case Step::Kind::Line:
                if (!failed_) {
                    emit_(step.level, std::move(step.text));
                }
                break;
            case Step::Kind::Write:
                if (!failed_) {
                    path_.assign(step.PathIn(room_));
                    if (!step.write(std::string_view(room_).substr(step.offset, step.size), path_,
                                    &failure_)) {
                        failed_ = true;
                    }
                }
                break;
            case Step::Kind::End: {
                const bool failed = std::exchange(failed_, false);
                const std::string failure = std::exchange(failure_, std::string());
                step.end(failed ? &failure : nullptr);
                break;
            }
        }
    }
    // A failure in the group still being taken: what it takes from now on is dropped.
    dropping_ = failed_;
}

void CDeferredWrites::Finish() {
    Flush();
    started_ = false;
    // A group still open (a run cut short) ends here: the next run starts clean.
    failed_ = false;
    failure_.clear();
    dropping_ = false;
    if (room_.capacity() <= kKeptRoom) {
        ThreadKept().room = std::exchange(room_, std::string());
    }
    if (steps_.capacity() <= kKeptSteps) {
        ThreadKept().steps = std::exchange(steps_, std::vector<Step>());
    }
}

bool CDeferredWrites::Holds(std::string_view path) const {
    for (const Step& step : steps_) {
        if (step.kind == Step::Kind::Write && step.PathIn(room_) == path) {
            return true;
        }
    }
    return false;
}

}  // namespace quirram
