#pragma once

#include <algorithm>
#include <chrono>

// A point in time by which a wait must end.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds fromNow) : end_(std::chrono::steady_clock::now() + fromNow) {}
    explicit Deadline(std::chrono::steady_clock::time_point end) : end_(end) {}

    // Milliseconds left, rounded up so that a wait never ends early; 0 once expired.
    int RemainingMs() const
    {
        const auto left = end_ - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return 0;
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }

    // Time left to the nanosecond; zero once expired.
    std::chrono::nanoseconds Remaining() const
    {
        const auto left = end_ - std::chrono::steady_clock::now();
        return std::max(std::chrono::nanoseconds::zero(),
                        std::chrono::duration_cast<std::chrono::nanoseconds>(left));
    }

    bool Expired() const { return std::chrono::steady_clock::now() >= end_; }

private:
    std::chrono::steady_clock::time_point end_;
};
