#pragma once

// The record reader and writer live with the JSON kit, below every layer that declares records.
#include "commons/json/record_io.h"
