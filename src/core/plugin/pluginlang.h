#pragma once

#include "core/plugins.h"

// A module's entry calls this first; until then texts are the defaults.
void SetPluginHost(const TPluginHost* host);
