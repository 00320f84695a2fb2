// A write past the file size limit fails instead of ending the process.
#include "brindo/file_size_limit.h"

#include <csignal>

namespace brindo {

void FailWritesPastTheFileSizeLimit() {
    // SIGXFSZ would end the program between a backup and its conversion, without a word.
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace brindo
