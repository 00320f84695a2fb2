// What the clipboard offers to paste, followed from its changes and the answers to them.
#include <gtest/gtest.h>

#include <optional>

#include "pemlin/clipboard_state.h"

namespace pemlin {
namespace {

using Targets = std::vector<std::string>;

TEST(ClipboardState, WhatPasteTakesForText) {
    // Targets are compared exactly: lower case or a trailing blank is enough to miss, and the MIME
    // names for text are not taken.
    const std::pair<const char*, bool> cases[] = {
        {"UTF8_STRING", true},    {"STRING", true},      {"TEXT", false},
        {"COMPOUND_TEXT", false}, {"text/plain", false}, {"text/plain;charset=utf-8", false},
        {"TARGETS", false},       {"image/png", false},  {"", false},
        {"utf8_string", false},   {"STRING ", false},
    };
    for (const auto& [target, text] : cases) {
        SCOPED_TRACE(target);
        EXPECT_EQ(isTextTarget(target), text);
    }
}

TEST(ClipboardState, FollowsTheAnswerToTheLatestChangeOnly) {
    // One step: a change at `changed`, or else the answer at `answered`.
    struct Step {
        // Whether it is set picks the kind of step, so a change at time 0 is still a change; {}
        // makes the step an answer.
        std::optional<uint32_t> changed;
        // The time of the change that the answer is about, not the time at which it came; unused
        // in a change step.
        uint32_t answered;
        Targets targets;
        bool taken;  ///< the answer counted
        bool text;   ///< offers text after the step
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"nothing known before the first answer", {{0, 0, {}, false, false}}},
        {"text at the start",
         {{0, 0, {}, false, false}, {{}, 0, {"TARGETS", "UTF8_STRING"}, true, true}}},
        {"only an image",
         {{0, 0, {}, false, false}, {{}, 0, {"TARGETS", "image/png"}, true, false}}},
        {"refused or no owner", {{0, 0, {}, false, false}, {{}, 0, {}, true, false}}},
        {"a change forgets the text until its answer",
         {{0, 0, {}, false, false},
          {{}, 0, {"STRING"}, true, true},
          {500, 0, {}, false, false},
          {{}, 500, {"UTF8_STRING"}, true, true}}},
        {"a late answer about an earlier owner is dropped",
         {{100, 0, {}, false, false},
          {200, 0, {}, false, false},
          {{}, 100, {"UTF8_STRING"}, false, false},
          {{}, 200, {"image/png"}, true, false},
          {{}, 100, {"UTF8_STRING"}, false, false}}},
        {"a hung owner is passed over by the next one",
         {{100, 0, {}, false, false},
          {300, 0, {}, false, false},
          {{}, 300, {"STRING"}, true, true}}},
        {"the clipboard cleared after text",
         {{100, 0, {}, false, false},
          {{}, 100, {"UTF8_STRING"}, true, true},
          {150, 0, {}, false, false},
          {{}, 150, {}, true, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CClipboardState state;
        // Before the first change there is no text to offer.
        EXPECT_FALSE(state.OffersText());
        int index = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(index++);
            if (step.changed) {
                // A change withdraws the offer at once: in the case with 500, text offered before
                // is gone until the answer for 500 comes.
                state.Changed(*step.changed);
                EXPECT_EQ(state.LatestChange(), *step.changed);
            } else {
                // An answer counts if it names the latest change. With changes at 100 and 200, the
                // answer for 100 returns false before as well as after the one for 200, and the
                // image targets of 200 stay in force.
                EXPECT_EQ(state.Answered(step.answered, step.targets), step.taken);
            }
            EXPECT_EQ(state.OffersText(), step.text);
        }
    }
}

}  // namespace
}  // namespace pemlin
