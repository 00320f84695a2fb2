/* Compiles the library's header as plain C and makes a few calls through it. */
#include <stddef.h>

#include "dorvan/dorvan.h"

int dorvanCHeaderCheck(void);

int dorvanCHeaderCheck(void) {
  char text[64];
  uint32_t length = sizeof text;
  VeskLanguageInfo info;
  VeskErrorCode rc = VeskGetDRFAPIErrorString(VESK_ERR_NOT_FOUND, text, &length);
  if (rc != VESK_OK || length != 15) return 1;
  if (VeskGetLanguageInfo(1, 0x656E7500u, &info) != VESK_OK || info.code[3] != '\0') return 2;
  if (VeskFreeByteArray(NULL) != VESK_ERR_BAD_PARAMETER) return 3;
  return 0;
}
