#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace kvsim {

// What is applied to an analog input over time, in the unit of its range (volts, or
// milliamperes on the current range). Each measurement of the input takes the next sample.
class AnalogSignal {
public:
    static AnalogSignal Constant(double value);
    // The values in turn, starting again after the last.
    static AnalogSignal Cycle(std::vector<double> values);
    // From, From + Step, ... as long as To is not passed, then From again. Step is non-zero
    // and points from From towards To.
    static AnalogSignal Ramp(double from, double to, double step);
    // Uniformly distributed within Centre +- Amplitude; the seed makes a run repeatable.
    static AnalogSignal Noise(double centre, double amplitude, std::uint32_t seed);

    double Next();

private:
    enum class Shape { Cycle, Ramp, Noise };

    AnalogSignal(Shape shape, std::vector<double> values) : shape_(shape), values_(std::move(values)) {}

    Shape shape_;
    std::vector<double> values_; // Cycle: the values; Ramp: from, step; Noise: centre, amplitude
    std::size_t position_ = 0;   // Cycle and Ramp: index of the next sample
    std::size_t rampSteps_ = 0;  // Ramp: steps before To would be passed
    std::mt19937 random_;
};

} // namespace kvsim
