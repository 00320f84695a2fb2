// How the converter meets a file size limit (ulimit -f) while it writes backups and conversions.
#pragma once

namespace brindo {

/// Makes a write past the process's file size limit fail with EFBIG instead of ending the
/// process: a conversion then says why and puts back what it changed. Call once at the start.
void FailWritesPastTheFileSizeLimit();

}  // namespace brindo
