#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <type_traits>
#include <vector>

// A fuzz input read as a byte stream and the pieces in which a port might deliver it: the first
// byte counts the piece lengths that follow it, the rest is the stream. The last piece takes what
// the lengths leave over, so the pieces always add up to the whole stream.
struct StreamPieces {
    std::span<const std::uint8_t> Stream;
    std::vector<std::span<const std::uint8_t>> Pieces;
};

inline StreamPieces SplitIntoPieces(std::span<const std::uint8_t> input)
{
    StreamPieces split;
    if (input.empty())
        return split;
    const std::size_t counted = std::min<std::size_t>(input[0], input.size() - 1);
    split.Stream = input.subspan(1 + counted);
    std::size_t position = 0;
    for (const std::uint8_t length : input.subspan(1, counted)) {
        const std::size_t taken = std::min<std::size_t>(length, split.Stream.size() - position);
        split.Pieces.push_back(split.Stream.subspan(position, taken));
        position += taken;
    }
    split.Pieces.push_back(split.Stream.subspan(position));
    return split;
}

// Everything a receiver reports while it is fed the pieces one after another.
template <typename Receiver>
auto FeedPieces(Receiver &receiver, const std::vector<std::span<const std::uint8_t>> &pieces)
{
    std::remove_cvref_t<decltype(receiver.Feed({}))> frames;
    for (const auto piece : pieces) {
        const auto &completed = receiver.Feed(piece);
        frames.insert(frames.end(), completed.begin(), completed.end());
    }
    return frames;
}
