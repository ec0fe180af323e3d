/* A card-reader parser plug-in for the tests: inputs starting with "ok" are
   recognised whole; any other input gets an out-of-range answer. */
#include <stdint.h>
#include <string.h>

int32_t ParseInputFunc(int32_t deviceType, int32_t deviceIdent, const char* input, char* output) {
  (void)deviceType;
  (void)deviceIdent;
  if (strncmp(input, "ok", 2) != 0) return 300;
  size_t length = strlen(input);
  if (length > 255) length = 255;
  memcpy(output, input, length);
  return (int32_t)length;
}
