// Compiled as strict C99, with no other header.

#include <quorrin/native.h>

const char* version_seen_from_c(void) { return quorrin_get_version(); }
