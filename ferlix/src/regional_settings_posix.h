// The regional settings of the C library's locale data, and the conversions it needs.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ferlix/fmt_locale_settings.h"

namespace ferlix {

/// A strftime date format as a short date picture ("%d.%m.%Y" gives "dd.MM.yyyy"); none when
/// the format holds a conversion a short date cannot show.
std::optional<std::string> DateFormatToPicture(const std::string& format);
/// A strftime time format as a time picture ("%r" gives "hh:mm:ss tt").
std::optional<std::string> TimeFormatToPicture(const std::string& format);
/// Text of a locale's codeset ("UTF-8", "ISO-8859-1", ...) in Latin-1; none when Latin-1
/// cannot hold every character of it.
std::optional<std::string> ToLatin1(const std::string& codeset, const std::string& text);
/// The first character of a picture that is none of its letters: its separator.
std::optional<std::string> PictureSeparator(const std::string& picture, const char* letters);
/// The three-letter language abbreviation of a locale name ("de_DE.UTF-8" gives "DEU").
std::optional<std::string> LanguageAbbreviation(const std::string& localeName);

/// Settings of two named locales: user and system (used by the real provider and by tests).
std::unique_ptr<fmtRegionalSettings> MakeRegionalSettingsFor(const std::string& userLocale,
                                                             const std::string& systemLocale);

}  // namespace ferlix
