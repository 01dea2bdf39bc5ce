#pragma once

// The whole portable API. The Linux backend's own part is <quorrin/linux.h>.

#include <quorrin/client.h>
#include <quorrin/config.h>
#include <quorrin/config_builder.h>
#include <quorrin/delegate.h>
#include <quorrin/environment_detector.h>
#include <quorrin/error.h>
#include <quorrin/presenter.h>
#include <quorrin/result.h>
