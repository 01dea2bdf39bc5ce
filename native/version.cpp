#include <quorrin/native.h>

const char* quorrin_get_version() { return "2.1.0"; }

const char* quorrin_get_caps() { return "seal,unseal,gzip,pow,rc_v1,nchal_v2,nchal_rc_v1"; }
