#pragma once

#include "module/ConfigTransfer.h"

#include <vector>

// The bytes each configuration dialog reads and writes, in transfer order.
std::vector<TConfigStep> AddressAndSpeedSteps();
// AIN0 to AIN7 at addresses 0 to 7, whatever the model.
std::vector<TConfigStep> AnalogRangeSteps();
// The interleaved digital groups field by field: the power-on output state first, then the
// input negation, then the output negation.
std::vector<TConfigStep> DigitalConfigSteps();
