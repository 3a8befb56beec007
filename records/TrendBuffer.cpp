/*
 * Keeps the latest samples in a ring and thins a time window of one input down to a limited number
 * of points for a line. Push overwrites the oldest sample once the ring is full, At hides the
 * wrap-around, and Points finds its window by binary search, which needs samples pushed in time
 * order.
 */
#include "records/TrendBuffer.h"

#include <algorithm>

// At least one slot, so the modulo in Push does not divide by zero.
TTrendBuffer::TTrendBuffer(std::size_t capacity) : Limit(std::max<std::size_t>(capacity, 1)) {}

void TTrendBuffer::SetInputs(int count, const std::array<std::string, AnalogInputCount> &units)
{
    Inputs = std::clamp(count, 0, AnalogInputCount);
    Units = units;
}

void TTrendBuffer::Push(const TTrendSample &sample)
{
    // The ring grows as samples come, so a short session does not hold an hour's worth, and
    // never beyond its capacity.
    if (Ring.size() < Limit) {
        // Doubles from 64 but stops at Limit, which push_back's own growth could pass.
        if (Ring.size() == Ring.capacity())
            Ring.reserve(std::min(Limit, std::max<std::size_t>(2 * Ring.capacity(), 64)));
        Ring.push_back(sample);
        ++Count;
        return;
    }
    Ring[Oldest] = sample;
    Oldest = (Oldest + 1) % Limit;
}

const TTrendSample &TTrendBuffer::At(std::size_t index) const
{
    // Index 0 is the oldest sample. With 4 slots and 6 pushes Oldest is 2, so index 3 is slot 1,
    // the newest. The ring must not be empty.
    return Ring[(Oldest + index) % Ring.size()];
}

std::size_t TTrendBuffer::FirstAtOrAfter(std::int64_t timeMs) const
{
    std::size_t low = 0;
    std::size_t high = Count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (At(middle).TimeMs < timeMs)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

std::vector<TTrendPoint> TTrendBuffer::Points(int input, std::int64_t fromMs, std::int64_t toMs,
                                              std::size_t maxPoints) const
{
    std::vector<TTrendPoint> points;
    if (input < 0 || input >= AnalogInputCount)
        return points;
    const auto channel = static_cast<std::size_t>(input);
    const std::size_t first = FirstAtOrAfter(fromMs);
    // toMs itself is included; max gives an empty window when the times are reversed.
    const std::size_t last = std::max(first, FirstAtOrAfter(toMs + 1)); // one past
    // The samples from the last point on up to this one decide whether the line breaks before it.
    std::size_t unseen = first;
    // Indexes must come in ascending order. A gap mark on a skipped sample passes to the next
    // point added.
    const auto add = [&](std::size_t index) {
        bool afterGap = false;
        for (; unseen <= index; ++unseen)
            afterGap = afterGap || At(unseen).AfterGap;
        points.push_back({At(index).TimeMs, At(index).Values[channel], afterGap});
    };
    const std::size_t n = last - first;
    maxPoints = std::max<std::size_t>(maxPoints, 2);
    if (n <= maxPoints) {
        points.reserve(n);
        for (std::size_t index = first; index < last; ++index)
            add(index);
        return points;
    }
    const std::size_t runs = maxPoints / 2;
    points.reserve(2 * runs);
    for (std::size_t run = 0; run < runs; ++run) {
        // 10 samples in 4 runs split at 0, 2, 5, 7 and 10: no sample is lost, and each run has at
        // least two.
        const std::size_t begin = first + run * n / runs;
        const std::size_t end = first + (run + 1) * n / runs;
        std::size_t lowest = begin;
        std::size_t highest = begin;
        for (std::size_t index = begin + 1; index < end; ++index) {
            if (At(index).Values[channel] < At(lowest).Values[channel])
                lowest = index;
            if (At(index).Values[channel] > At(highest).Values[channel])
                highest = index;
        }
        // Added in time order; in a flat run both are its first sample.
        add(std::min(lowest, highest));
        add(std::max(lowest, highest));
    }
    return points;
}
