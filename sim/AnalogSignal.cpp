#include "sim/AnalogSignal.h"

#include <cmath>

namespace kvsim {

namespace {
// Keeps a ramp that should reach To exactly from losing its last step to rounding.
constexpr double StepTolerance = 1e-9;
} // namespace

AnalogSignal AnalogSignal::Constant(double value)
{
    return Cycle({value});
}

AnalogSignal AnalogSignal::Cycle(std::vector<double> values)
{
    return AnalogSignal(Shape::Cycle, std::move(values));
}

AnalogSignal AnalogSignal::Ramp(double from, double to, double step)
{
    AnalogSignal signal(Shape::Ramp, {from, step});
    const double steps = step != 0.0 ? std::floor((to - from) / step + StepTolerance) : 0.0;
    signal.rampSteps_ = std::isfinite(steps) && steps > 0.0 ? static_cast<std::size_t>(steps) : 0;
    return signal;
}

AnalogSignal AnalogSignal::Noise(double centre, double amplitude, std::uint32_t seed)
{
    AnalogSignal signal(Shape::Noise, {centre, amplitude});
    signal.random_.seed(seed);
    return signal;
}

double AnalogSignal::Next()
{
    switch (shape_) {
    case Shape::Cycle: {
        const double value = values_[position_];
        position_ = (position_ + 1) % values_.size();
        return value;
    }
    case Shape::Ramp: {
        // Counted in whole steps, so that a long ramp does not drift.
        const double value = values_[0] + double(position_) * values_[1];
        position_ = position_ == rampSteps_ ? 0 : position_ + 1;
        return value;
    }
    case Shape::Noise: {
        // Drawn by hand: the standard distributions differ between libraries.
        const double unit = double(random_()) / double(std::mt19937::max());
        return values_[0] + values_[1] * (2.0 * unit - 1.0);
    }
    }
    return 0.0;
}

} // namespace kvsim
