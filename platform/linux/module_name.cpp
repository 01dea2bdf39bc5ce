/*
 * Returns names fixed at compile time, each from a macro of its own.
 */
#include "platform/linux/module_name.h"

namespace quorrin {

const char* moduleName() { return QUORRIN_MODULE_NAME; }

const char* webModulePath() { return QUORRIN_WEB_MODULE; }

const char* httpsModulePath() { return QUORRIN_HTTPS_MODULE; }

}  // namespace quorrin
