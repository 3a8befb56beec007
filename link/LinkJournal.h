#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the link layer saw of the exchanges: counters and the last frames of the process since a
// link was last opened, for the link diagnostics, and the counters of each open link by kind and
// handle, for a program that holds several links at once (the gateway's buses). A frame here is one message
// as the program hands it to the driver (address, command, parameter, status byte, D1..D4) or gets it back
// (status byte, D1..D4); the bytes on the wire are the driver's. Recording costs two clock readings and a
// copy, so it is always on. Safe to read from any thread.

enum class TFrameDirection : std::uint8_t { Request, Reply };

struct TJournalFrame {
    std::chrono::system_clock::time_point Time;
    TFrameDirection Direction = TFrameDirection::Request;
    // A request has 8 bytes, a reply 5; a reply that never came has none.
    std::array<std::uint8_t, 8> Bytes{};
    std::uint8_t ByteCount = 0;
    std::uint8_t ErrorCode = 0; // of the exchange, on its reply
    // The text of the error as it was when the reply was taken: the driver that gave it may be
    // gone when the frame is shown (a bus search closes its link).
    std::string ErrorText;
    std::chrono::microseconds ReplyTime{};
};

// The upper bounds of the reply time classes, in milliseconds; the last class has none.
inline constexpr std::array<int, 10> ReplyTimeBoundsMs{1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};

struct TLinkCounters {
    std::uint8_t Kind = 0; // of the link the counts belong to
    std::uint64_t Exchanges = 0;
    std::uint64_t Timeouts = 0;
    std::uint64_t ChecksumErrors = 0;
    std::uint64_t Refusals = 0;    // the module answered that it cannot serve the request
    std::uint64_t OtherErrors = 0; // anything else that failed
    std::uint64_t Replies = 0;     // exchanges that brought an answer, good or refused
    std::chrono::microseconds TotalReplyTime{};
    std::chrono::microseconds WorstReplyTime{};
    // The replies by reply time: class k up to ReplyTimeBoundsMs[k], the last beyond them all.
    std::array<std::uint64_t, ReplyTimeBoundsMs.size() + 1> RepliesByTime{};
    // Among the last RecentWindow exchanges that were no probe.
    std::uint32_t RecentTimeouts = 0;

    std::optional<std::chrono::microseconds> MeanReplyTime() const;
    // Timeouts pile up: the module or the line is in trouble, worth a word to the user.
    bool TimeoutsPileUp() const;
};

inline constexpr std::size_t JournalFrameCapacity = 200;
inline constexpr std::size_t RecentWindow = 10;
inline constexpr std::uint32_t RecentTimeoutsToWarn = 3;

// While one lives, the exchanges of its thread ask addresses where no module may be (a bus
// search): they are journalled and counted, but their silence is not the module's trouble, so
// it does not count towards TimeoutsPileUp.
class TJournalProbing {
public:
    TJournalProbing();
    ~TJournalProbing();
    TJournalProbing(const TJournalProbing &) = delete;
    TJournalProbing &operator=(const TJournalProbing &) = delete;

private:
    bool outer_;
};

// Starts afresh: called when a link opens, for the process and for that link.
void JournalReset(std::uint8_t kind, std::int32_t handle);
// An exchange on the link of kind and handle; errorText is the text of a failed exchange's code,
// empty for a good one.
void JournalExchange(std::uint8_t kind, std::int32_t handle, const std::array<std::uint8_t, 8> &request,
                     std::uint8_t errorCode, std::uint8_t status, const std::array<std::uint8_t, 4> &data,
                     std::chrono::system_clock::time_point sent, std::chrono::microseconds replyTime,
                     std::string errorText);

// Of the process, since a link was last opened.
TLinkCounters JournalCounters();
// Of one link, since it was opened; nothing counted for a link never opened.
TLinkCounters JournalCounters(std::uint8_t kind, std::int32_t handle);
// Oldest first, at most JournalFrameCapacity.
std::vector<TJournalFrame> JournalFrames();
// Changes with every exchange and every reset: a window redraws only when it moved.
std::uint64_t JournalRevision();
