// The first argument as the rotation step, and its check.
#include "driver/decimal.h"
#include "driver/driver.h"

float argumentToStep(const char* argument) {
    return decimalToFloat(argument);
}

bool stepRefused(float step) {
    // Written so that a NaN, which compares false with everything, is refused.
    return !(static_cast<double>(step) <= rotationStepLimit) || step == 0.0f;
}
