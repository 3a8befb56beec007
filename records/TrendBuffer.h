#pragma once

#include "link/ModuleCatalogue.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The values of one analog monitor tick that read every input.
struct TTrendSample {
    std::int64_t TimeMs = 0; // milliseconds since the epoch, wall clock
    std::array<float, AnalogInputCount> Values{};
    std::array<std::uint8_t, AnalogInputCount> Decimals{}; // as the module reported them
    bool AfterGap = false; // ticks failed between the sample before and this one
};

struct TTrendPoint {
    std::int64_t TimeMs;
    float Value;
    bool AfterGap = false; // a tick failed since the point before: the line breaks here

    friend bool operator==(const TTrendPoint &, const TTrendPoint &) = default;
};

// The newest samples of the analog inputs, oldest first, in a ring of fixed capacity: once full,
// each new sample replaces the oldest.
class TTrendBuffer {
public:
    // An hour of the monitor's 400 ms ticks. Ticks never come faster, so the ring always holds
    // at least the last hour.
    static constexpr std::size_t HourOfTicks = 60 * 60 * 1000 / 400;

    explicit TTrendBuffer(std::size_t capacity = HourOfTicks);

    // The inputs the module has and the unit of each ("V" or "mA"), known after the first tick.
    void SetInputs(int count, const std::array<std::string, AnalogInputCount> &units);
    int InputCount() const { return Inputs; }
    const std::array<std::string, AnalogInputCount> &InputUnits() const { return Units; }

    void Push(const TTrendSample &sample);
    std::size_t Size() const { return Count; }
    std::size_t Capacity() const { return Limit; }
    // 0 is the oldest sample.
    const TTrendSample &At(std::size_t index) const;

    // The input's values from fromMs to toMs, at most maxPoints of them (at least 2). More
    // samples than that are cut into maxPoints / 2 runs of neighbours, each giving its lowest and
    // its highest value in the order they came, so that a short spike still shows. A point is
    // after a gap when any sample since the point before it is.
    std::vector<TTrendPoint> Points(int input, std::int64_t fromMs, std::int64_t toMs,
                                    std::size_t maxPoints) const;

private:
    std::size_t FirstAtOrAfter(std::int64_t timeMs) const;

    std::vector<TTrendSample> Ring;
    std::size_t Limit;
    std::size_t Oldest = 0;
    std::size_t Count = 0;
    int Inputs = 0;
    std::array<std::string, AnalogInputCount> Units;
};
