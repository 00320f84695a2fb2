// Export macro of the Tasklin shared library: only what it marks is visible outside.
#pragma once

#define TASKLIN_API __attribute__((visibility("default")))
