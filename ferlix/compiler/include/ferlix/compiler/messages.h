// String-table ids of the texts that the compiler writes to its listing and tracer.
#pragma once

namespace ferlix::compiler {

/// Ids shared with the engine's string table; a language module may translate them.
namespace msg {
inline constexpr unsigned kLevel0Prefix = 1100;
inline constexpr unsigned kCannotOpen = 1102;
inline constexpr unsigned kFileError = 1103;
inline constexpr unsigned kInputFile = 1104;
inline constexpr unsigned kAbnormalTermination = 1105;
inline constexpr unsigned kErrorsDetected = 1106;
inline constexpr unsigned kWarningsGenerated = 1107;
inline constexpr unsigned kCompilationComplete = 1108;
inline constexpr unsigned kWarningPrefix = 1109;
inline constexpr unsigned kErrorPrefix = 1110;
inline constexpr unsigned kFatalPrefix = 1111;
inline constexpr unsigned kUnknownLevelPrefix = 1112;
inline constexpr unsigned kTraceText = 1136;
inline constexpr unsigned kTraceReal = 1137;
inline constexpr unsigned kTraceInt = 1138;
inline constexpr unsigned kTraceDiscrete = 1139;
inline constexpr unsigned kBanner = 1144;
}  // namespace msg

/// The English text of one of the ids above; the empty text for any other id.
const char* defaultMessageText(unsigned id);

}  // namespace ferlix::compiler
