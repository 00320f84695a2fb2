// Where the channel of an automation server is found in the process it starts.
#pragma once

namespace platform::com::detail {

/// The environment variable that names the channel's file descriptor.
inline constexpr const char* kChannelVariable = "MIRABUS_COM_CHANNEL";
/// The descriptor the client puts the channel on.
inline constexpr int kChannelFd = 3;

}  // namespace platform::com::detail
