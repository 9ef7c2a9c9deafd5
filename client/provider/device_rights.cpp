/*
 * Applies the view-only rule: a phone is blocked only when authType is 2 and isAuthorizedOperate
 * is 0, with missing values counting as operable.
 */
#include "provider/device_rights.h"

bool isOperable(const Device& device) {
    return device.authType.value_or(0) != 2 || device.isAuthorizedOperate.value_or(1) != 0;
}
