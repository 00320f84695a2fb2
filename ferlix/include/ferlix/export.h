// Export macro of the formatter engine library: marks the classes and functions callers link to.
#pragma once

#define FERLIX_API __attribute__((visibility("default")))
