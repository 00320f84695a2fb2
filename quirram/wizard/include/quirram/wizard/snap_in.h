// The snap-in's request texts and its registry key: the item cut, the wizard title, and the
// values registration writes and removal deletes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quirram {

/// The ProgID by which the host creates the snap-in.
inline constexpr const char* kProgId = "Quenvar.Quirram.1";
inline constexpr const char* kVersionIndependentProgId = "Quenvar.Quirram";
inline constexpr const char* kClassDescription = "QuirramCtrl Class";

/// The item text of a request with everything from its last blank on cut away (when that blank
/// is not the first character), then trimmed of blanks at both ends.
std::string CutItemText(const std::string& item);

/// The wizard title of a request: by type id, with the catalog folder, the set name and the
/// item name (already cut).
std::string BuildTitle(int32_t typeId, const std::string& catalogFolder, const std::string& set,
                       const std::string& item);

/// Where registration shows a message (text, caption). The default writes both to standard
/// error, so unattended registration never waits on a box.
using MessageSink = std::function<void(const std::string& text, const std::string& caption)>;
/// Installs a sink (an empty one restores the default); returns the previous one.
MessageSink SetMessageSink(MessageSink sink);
void ShowMessage(const std::string& text, const std::string& caption);

/// The build's date and time, "Mmm dd yyyy, hh:mm:ss" with the day padded by a blank.
const char* BuildDate();

/// Writes the snap-in key and its seven values in order, stopping at the first that fails,
/// then loads and saves the preferences whatever that gave. True when every value was written
/// and the preferences were saved; `err` names what failed.
bool RegisterSnapIn(std::string* err = nullptr);

/// Deletes the snap-in key with everything below it. A failure is shown through the message
/// sink, captioned with the key path, with the text of the code the deletion returned.
bool UnregisterSnapIn();

}  // namespace quirram
