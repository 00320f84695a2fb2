// The choice of one format among the variants of a type: marks, measurement system, preferences.
#include "format_choice.h"

#include <algorithm>

#include "platform/base/format.h"

namespace ferlix {
namespace {

// The tokens that qualify a name for a kind, or false when the name does not belong to it.
bool TokensFor(const std::string& name, ChoiceKind kind, std::vector<std::string>* tokens) {
    // A neutral name either has no "#" at all, and then belongs with no tokens, or has text other
    // than SI or US right after its first "#".
    if (kind == ChoiceKind::Neutral) {
        std::size_t hash = name.find('#');
        if (hash == std::string::npos) {
            tokens->clear();
            return true;
        }
        // When "#" is the last character, substr starts at the end of the name and gives an empty
        // mark, so the name stays neutral with no tokens.
        std::string mark = name.substr(hash + 1, 2);
        if (mark == "SI" || mark == "US") {
            return false;
        }
        *tokens = QualifierTokens(name.substr(hash + 1));
        return true;
    }
    const char* mark = kind == ChoiceKind::SI ? "#SI" : "#US";
    // The token text starts after the three characters of the mark: "SNVT_temp_f#SI_alt" gives the
    // one token "alt".
    std::size_t at = name.find(mark);
    if (at == std::string::npos) {
        return false;
    }
    *tokens = QualifierTokens(name.substr(at + 3));
    return true;
}

// The tie-break count for CategoryChoice. A token counts as matched by being in the map, so a
// weight of zero or less still matches.
int UnmatchedTokens(const std::string& name, const std::map<std::string, int32_t>& weights) {
    std::size_t hash = name.find('#');
    if (hash == std::string::npos) {
        return 0;
    }
    std::size_t start = hash + 1;
    std::string mark = name.substr(start, 2);
    // The system mark is stepped over, or the SI in "T#SI_a" would count as a token of its own.
    if (mark == "SI" || mark == "US") {
        start += 2;
    }
    int n = 0;
    for (const std::string& t : QualifierTokens(name.substr(start))) {
        if (weights.find(t) == weights.end()) {
            ++n;
        }
    }
    return n;
}

}  // namespace

std::string PreferredFormatKey(const unsigned char* programId, int32_t mode,
                               const std::string& name) {
    std::string key = "#";
    for (int i = 0; i < 8; ++i) {
        // Two digits for each byte keep the ID part at 16 digits: bytes 01 to 08 with mode 3 and
        // name "T" give "#0102030405060708[3].T".
        key += platform::base::format("%02X", unsigned{programId[i]});
    }
    key += platform::base::format("[%d].", mode);
    key += name;
    return key;
}

std::vector<std::string> QualifierTokens(const std::string& text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        // Skipping the whole run of "_" drops empty pieces: "__a_b_" gives "a" and "b", then finds
        // nothing after the last "_" and stops.
        std::size_t start = text.find_first_not_of('_', i);
        if (start == std::string::npos) {
            break;
        }
        std::size_t end = text.find('_', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        out.push_back(text.substr(start, end - start));
        i = end;
    }
    return out;
}

int64_t CategoryScore(const std::string& name, ChoiceKind kind,
                      const std::map<std::string, int32_t>& weights) {
    std::vector<std::string> tokens;
    if (!TokensFor(name, kind, &tokens)) {
        return 0;
    }
    // The base of 1 sets a name that belongs, yet has no weighted token, above one that does not.
    // With a weight of 5 for "a", "T#SI_a_b" scores 6. The sum is 64 bits wide, so adding 32-bit
    // weights does not overflow it.
    int64_t score = 1;
    for (const std::string& t : tokens) {
        auto it = weights.find(t);
        if (it != weights.end()) {
            score += it->second;
        }
    }
    return score;
}

int CategoryChoice(const std::vector<FormatCandidate>& formats, ChoiceKind kind,
                   const std::map<std::string, int32_t>& weights) {
    std::vector<int64_t> scores;
    // Starting at 0 means that a score brought to zero or below by negative weights cannot win.
    int64_t best = 0;
    for (const FormatCandidate& f : formats) {
        scores.push_back(CategoryScore(f.name, kind, weights));
        best = std::max(best, scores.back());
    }
    if (best == 0) {
        return -1;
    }
    int chosen = -1;
    int fewest = 0;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (scores[i] != best) {
            continue;
        }
        int unmatched = UnmatchedTokens(formats[i].name, weights);
        // The strict comparison keeps the earlier format when the counts are equal too.
        if (chosen < 0 || unmatched < fewest) {
            chosen = static_cast<int>(i);
            fewest = unmatched;
        }
    }
    return chosen;
}

int ChooseFormat(const std::vector<FormatCandidate>& formats, int defaultIndex, int siDefault,
                 int usDefault, const ChoiceSettings& settings) {
    const int count = static_cast<int>(formats.size());
    auto valid = [count](int i) { return i >= 0 && i < count; };
    if (count == 0) {
        return -1;
    }
    // A lone format is used whatever its marks or the measurement setting say.
    if (count == 1) {
        return 0;
    }
    if (valid(defaultIndex)) {
        return defaultIndex;
    }
    bool us = settings.measurement == "1";
    int measureDefault = us ? usDefault : siDefault;
    if (valid(measureDefault)) {
        return measureDefault;
    }
    if (!settings.preferredFormats.empty()) {
        for (int i = 0; i < count; ++i) {
            const FormatCandidate& f = formats[static_cast<std::size_t>(i)];
            if (settings.preferredFormats.count(
                    PreferredFormatKey(f.programId, f.programIdMode, f.name)) != 0) {
                return i;
            }
        }
    }
    // Neutral names get their turn only when no name of the measurement system scores above zero.
    int c = CategoryChoice(formats, us ? ChoiceKind::US : ChoiceKind::SI, settings.categoryWeights);
    if (c >= 0) {
        return c;
    }
    c = CategoryChoice(formats, ChoiceKind::Neutral, settings.categoryWeights);
    // Reached with -1 when, for example, the setting is US and all the names carry "#SI".
    return c >= 0 ? c : 0;
}

}  // namespace ferlix
