#pragma once

#include <glib-object.h>

#include "platform/linux/owned.h"

namespace quorrin {

template <class T>
using OwnedObject = Owned<T, g_object_unref>;

using OwnedText = Owned<char, g_free>;

}  // namespace quorrin
