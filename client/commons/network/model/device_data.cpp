#include "commons/network/model/device_data.h"

TLR_RECORD_JSON_FUNCTIONS(DeviceData, TLR_DEVICE_DATA_FIELDS)
