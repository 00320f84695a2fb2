// What the clipboard offers to paste, as the editor knows it: learnt once for each change of the
// clipboard's owner, never asked for while nothing changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pemlin {

/// The clipboard targets that Paste reads as text: UTF-8 text, or Latin-1 text from older
/// clients.
inline constexpr std::string_view kTextTargets[] = {"UTF8_STRING", "STRING"};

/// True for one of kTextTargets.
bool isTextTarget(std::string_view target);

/// The clipboard as the last change made it. Each change is asked about once; an answer counts
/// only when it is to the ask of the latest change, so a slow or hung owner of an earlier
/// clipboard never decides what the current one offers.
class CClipboardState {
public:
    /// The clipboard changed owner at server time `time` (0 for what it holds at the start);
    /// what it offers is unknown, so no text, until the answer to that change.
    void Changed(uint32_t time);
    /// The ask about the change at `time` was answered with these targets (none when the owner
    /// refused or there was no owner). Returns false for an answer that came too late.
    bool Answered(uint32_t time, const std::vector<std::string>& targets);

    /// True when the clipboard is known to offer text.
    bool OffersText() const { return offersText_; }
    /// The server time of the latest change: the ask to send about it.
    uint32_t LatestChange() const { return latest_; }

private:
    uint32_t latest_ = 0;
    bool offersText_ = false;
};

}  // namespace pemlin
