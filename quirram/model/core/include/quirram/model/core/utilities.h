// Small services of the resource model: error texts, message boxes, sentences, folder paths.
#pragma once

#include <string>

#include "platform/base/format.h"

/// The system's message for an error number, line ends replaced by blanks.
std::string GetSystemErrorText(int code);

/// Trims the text and ends it with a full stop unless it already ends in one of . ; ? ! " :
void TerminateSentence(std::string& text);

/// Creates every missing folder of `path` ("/" separated; a leading "/" is the root). An
/// existing folder counts as created. On failure `err`, when given, gets the system's message.
/// `made`, when given, tells whether this call made the last level (so it was empty then).
bool CreateFolderPath(const std::string& path, std::string* err = nullptr, bool* made = nullptr);

/// Shows a message box; answers the button pressed. The wizard installs the real one.
using MessageBoxHandler = int (*)(unsigned type, const std::string& text);

/// Replaces the message box shown by FormatMessageBox; null restores the default, which shows
/// nothing and answers kMessageBoxOk.
void SetMessageBoxHandler(MessageBoxHandler handler);

inline constexpr int kMessageBoxOk = 1;

int ShowMessageBox(unsigned type, const std::string& text);

/// Formats the text like printf in the C locale, every argument checked against its conversion and
/// shows it in a message box of `type`.
template <typename... Args>
int FormatMessageBox(unsigned type, std::string_view format, const Args&... args) {
    return ShowMessageBox(type, platform::base::format(format, args...));
}
