// The choice of one format among the variants of a type: marks, measurement system, preferences.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ferlix {

/// One format of a type group, as the choice sees it.
struct FormatCandidate {
    std::string name;  // the full format name, e.g. "SNVT_temp_f#SI"
    unsigned char programId[8] = {};
    int32_t programIdMode = 255;
};

/// What the current locale settings say, copied at the call.
struct ChoiceSettings {
    std::string measurement;  // "1" is US, anything else SI
    std::set<std::string> preferredFormats;
    std::map<std::string, int32_t> categoryWeights;
};

/// Choice kinds of the category choice.
enum class ChoiceKind { SI = 0, US = 1, Neutral = 2 };

/// "#" + the program ID as 16 upper-case hex digits + "[" + mode + "]." + name.
std::string PreferredFormatKey(const unsigned char* programId, int32_t mode,
                               const std::string& name);

/// The pieces of a text between runs of "_", empty pieces dropped.
std::vector<std::string> QualifierTokens(const std::string& text);

/// The score of one name for a kind: 0 when it does not belong to it, else 1 plus the weights
/// of its tokens that are categories.
int64_t CategoryScore(const std::string& name, ChoiceKind kind,
                      const std::map<std::string, int32_t>& weights);

/// The index chosen by the scores, or -1 when they single out none. Ties go to the fewest
/// tokens that are no category (a name without "#" counts none), then to the earlier format.
int CategoryChoice(const std::vector<FormatCandidate>& formats, ChoiceKind kind,
                   const std::map<std::string, int32_t>& weights);

/// The format to use: the only one; the "*" default; the measurement system's "+" default; the
/// first whose preferred-format key is preferred; the category choice for the measurement
/// system, then the neutral one; else the first. Indexes of -1 mean no such mark. Returns -1
/// only for an empty group.
int ChooseFormat(const std::vector<FormatCandidate>& formats, int defaultIndex, int siDefault,
                 int usDefault, const ChoiceSettings& settings);

}  // namespace ferlix
