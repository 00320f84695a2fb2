// Tests of the report files held back: their order with the log lines, failures per group.
#include "quirram/model/core/deferred_writes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Runs a script of steps and records what happens, in the order it happens. A step is "L t"
// (a line), "W p" (a write to p), "X p" (a write to p that fails), "E" (a group's end) or "F"
// (a flush, recorded as it starts).
std::vector<std::string> Play(const std::vector<std::string>& script) {
    // The line sink and the callbacks hold this list by reference, so it is declared ahead of the
    // queue and destroyed after it.
    std::vector<std::string> events;
    quirram::CDeferredWrites later([&](int level, std::string&& text) {
        events.push_back("line " + text + " " + std::to_string(level));
    });
    // Steps are taken only once Start has run. This helper never calls Finish, so each script has
    // to end with its own "F" for its last steps to show.
    later.Start();
    for (const std::string& step : script) {
        // "L a" gives "a"; the one-letter steps "E" and "F" give an empty text.
        const std::string arg = step.size() > 2 ? step.substr(2) : "";
        switch (step[0]) {
            case 'L':
                later.AddLine(1, std::string(arg));
                break;
            case 'W':
            case 'X': {
                const bool fails = step[0] == 'X';
                // The bytes go into the shared room first, and AddWrite then claims what was added
                // since the write before it. "W p" therefore comes out as "write p <p>"; with the
                // two calls swapped the write would miss its own bytes.
                later.Room() += "<" + arg + ">";
                // The flag is captured by value because it is gone by the time a flush runs the
                // callback; the event list is still there and can be held by reference.
                later.AddWrite(arg, [&events, fails](std::string_view bytes,
                                                     const std::string& path, std::string* err) {
                    events.push_back("write " + path + " " + std::string(bytes));
                    if (fails) {
                        *err = "cannot write " + path;
                    }
                    return !fails;
                });
                break;
            }
            case 'E':
                // The pointer is null when no write of the group failed. Otherwise it points to
                // the text the first failing write left in err, so "X p" ends its group as "end:
                // cannot write p".
                later.EndGroup([&](const std::string* failure) {
                    events.push_back(failure != nullptr ? "end: " + *failure : "end");
                });
                break;
            case 'F':
                // Recorded before the call, so a step that ran without waiting would stand ahead
                // of "flush" in the list.
                events.push_back("flush");
                later.Flush();
                break;
        }
    }
    return events;
}

TEST(DeferredWrites, StepsWaitThenGoInOrderAndAFailureEndsItsGroup) {
    struct Case {
        const char* name;
        std::vector<std::string> script;
        std::vector<std::string> events;
    };
    // In the row with two flushes, the first one runs "line a" and the failing write while the
    // group is still open. The group stays failed, so "L b" and "W q" vanish, yet its end still
    // reports p at the second flush. "L c" belongs to a new group and goes through, with no "end"
    // because its script never closes it.
    const Case cases[] = {
        {"lines and writes in the order taken",
         {"L a", "W p", "L b", "E", "L c", "W q", "E", "F"},
         {"flush", "line a 1", "write p <p>", "line b 1", "end", "line c 1", "write q <q>", "end"}},
        {"a failed write drops the rest of its group, not the next",
         {"L a", "X p", "L b", "W q", "E", "L c", "W r", "E", "F"},
         {"flush", "line a 1", "write p <p>", "end: cannot write p", "line c 1", "write r <r>",
          "end"}},
        {"the first failure is the one heard",
         {"X p", "X q", "E", "F"},
         {"flush", "write p <p>", "end: cannot write p"}},
        {"a failure flushed before its group ends keeps the group failed",
         {"L a", "X p", "F", "L b", "W q", "E", "L c", "F"},
         {"flush", "line a 1", "write p <p>", "flush", "end: cannot write p", "line c 1"}},
        {"nothing taken, nothing done", {"F", "F"}, {"flush", "flush"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Play(c.script), c.events);
    }
}

TEST(DeferredWrites, TakesOnlyBetweenStartAndFinishAndNotWhileFlushing) {
    std::vector<std::string> lines;
    quirram::CDeferredWrites later([&](int, std::string&& text) { lines.push_back(text); });
    EXPECT_FALSE(later.Taking());
    later.Start();
    EXPECT_TRUE(later.Taking());
    // Starts as true, so the false expected below can only come from the callback having run
    // during the flush.
    bool takingInWrite = true;
    later.AddLine(0, "first");
    later.Room() += "0123456789";
    later.AddWrite("/out/a.xml", [&](std::string_view bytes, const std::string&, std::string*) {
        takingInWrite = later.Taking();
        lines.push_back("written " + std::string(bytes));
        return true;
    });
    later.Room() += "abcde";
    later.AddWrite("/out/b.xml", [&](std::string_view bytes, const std::string&, std::string*) {
        lines.push_back("written " + std::string(bytes));
        return true;
    });
    EXPECT_TRUE(later.Holds("/out/a.xml"));
    EXPECT_TRUE(later.Holds("/out/b.xml"));
    EXPECT_FALSE(later.Holds("/out/c.xml"));
    // Both writes wait in the same room: 10 bytes for a.xml and 5 for b.xml.
    EXPECT_EQ(later.Bytes(), 15u);
    EXPECT_TRUE(lines.empty());
    // Finish runs what is still waiting, even with no EndGroup, and then forgets the held paths
    // and bytes.
    later.Finish();
    EXPECT_FALSE(takingInWrite);
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "written 0123456789", "written abcde"}));
    EXPECT_FALSE(later.Taking());
    EXPECT_FALSE(later.Holds("/out/a.xml"));
    EXPECT_EQ(later.Bytes(), 0u);
}

// The bytes of a write dropped in a failed group leave the room: the next write's bytes are its
// own.
TEST(DeferredWrites, ADroppedWriteLeavesNoBytesBehind) {
    std::vector<std::string> written;
    quirram::CDeferredWrites later([](int, std::string&&) {});
    later.Start();
    // Both kinds of write fill in err; the return value alone decides whether the write failed.
    const auto write = [&written](bool ok) {
        return [&written, ok](std::string_view bytes, const std::string&, std::string* err) {
            written.emplace_back(bytes);
            *err = "refused";
            return ok;
        };
    };
    later.Room() += "first";
    later.AddWrite("/out/a.xml", write(false));
    // Flushing in the middle of the group makes the failure known before the next write is added.
    later.Flush();
    later.Room() += "dropped";
    later.AddWrite("/out/b.xml", write(true));
    // The room is emptied as soon as the write is dropped, without waiting for the group's end or
    // a flush.
    EXPECT_EQ(later.Bytes(), 0u);
    // Closing the group also clears its failure; without this the next write would be dropped too.
    later.EndGroup([](const std::string*) {});
    later.Room() += "next";
    later.AddWrite("/out/c.xml", write(true));
    later.Finish();
    // Leftover bytes would show here as "droppednext" in place of "next".
    EXPECT_EQ(written, (std::vector<std::string>{"first", "next"}));
}

// A run cut short leaves its group open, with a write failed in it: the next run's steps are
// its own and go as they come.
TEST(DeferredWrites, AGroupLeftOpenEndsWithItsRun) {
    std::vector<std::string> events;
    quirram::CDeferredWrites later(
        [&](int, std::string&& text) { events.push_back("line " + text); });
    const auto write = [&events](bool ok) {
        return [&events, ok](std::string_view bytes, const std::string&, std::string* err) {
            events.push_back("write " + std::string(bytes));
            *err = "refused";
            return ok;
        };
    };
    later.Start();
    later.Room() += "a";
    later.AddWrite("/out/a.xml", write(false));
    later.AddLine(0, "after a");
    // The write fails during this call, so "after a" is dropped with the rest of its group.
    later.Finish();
    later.Start();
    later.AddLine(0, "next run");
    later.Room() += "b";
    later.AddWrite("/out/b.xml", write(true));
    // A failure carried over from the first run would drop "next run" and "b" and hand its text to
    // this callback. The list expects both steps and a plain "end".
    later.EndGroup([&](const std::string* failure) {
        events.push_back(failure != nullptr ? "end: " + *failure : "end");
    });
    later.Finish();
    EXPECT_EQ(events, (std::vector<std::string>{"write a", "line next run", "write b", "end"}));
}

}  // namespace
