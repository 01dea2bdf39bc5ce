#include "platform/linux/gio_defaults.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>

namespace quorrin {

void makeSettingsBackendFirst() { g_object_unref(g_settings_backend_get_default()); }

}  // namespace quorrin
