#pragma once

#include "database/device.h"

// A phone may be operated unless it was granted to this account for viewing only. The host's
// `controllable` flag of previews and control windows is this same rule.
bool isOperable(const Device& device);
