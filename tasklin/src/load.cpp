// Load step of the library: the per-thread slots exist before any caller runs.
#include "task_table.h"

namespace {

__attribute__((constructor)) void onLoad() {
    tasklin::oskInitTls();
}

}  // namespace
