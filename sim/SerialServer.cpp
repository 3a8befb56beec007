#include "sim/SerialServer.h"

#include <array>
#include <cerrno>
#include <optional>
#include <unistd.h>
#include <utility>

namespace kvsim {

namespace {

// A frame not completed within this much silence is abandoned, as a module resynchronises
// on a pause in the traffic.
constexpr std::chrono::milliseconds Silence{50};
// Line noise, with values that could pass for the start of a frame.
constexpr std::array<std::uint8_t, 6> NoiseBytes{0x00, 0xFF, 0x55, 0xAA, 0x02, 0x7E};

} // namespace

SerialServer::SerialServer(SimulatedBus &bus, std::unique_ptr<PseudoTerminal> terminal,
                           std::unique_ptr<SerialFraming> framing, Options options)
    : bus_(bus), terminal_(std::move(terminal)), framing_(std::move(framing)), options_(options),
      slavePath_(terminal_->SlavePath()), thread_([this] { Run(); })
{
}

SerialServer::~SerialServer()
{
    Stop();
}

void SerialServer::Stop()
{
    stopping_ = true;
    wake_.Wake();
    {
        const std::lock_guard lock(terminalMutex_);
        terminal_->WakeReader();
    }
    if (thread_.joinable())
        thread_.join();
}

void SerialServer::Run()
{
    // Exact sleeps cost the fast path a little; only the wire time needs them.
    if (options_.EmulateWireTime)
        WakePipe::MakeSleepsExact();
    std::array<std::uint8_t, 256> buffer{};
    // The bytes of a frame not yet complete: when they began to come and when the last came.
    std::optional<TimePoint> frameStart;
    TimePoint lastBytes;
    while (!stopping_) {
        // Only this thread closes the terminal (a vanish fault); then it waits to be stopped.
        const int master = terminal_->MasterFd();
        if (master < 0) {
            wake_.Wait();
            return;
        }
        const ssize_t received = ::read(master, buffer.data(), buffer.size());
        if (stopping_)
            return;
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0) {
            // The slave side is gone for now; wait for the next open without spinning.
            if (wake_.SleepFor(Silence))
                return;
            continue;
        }
        const TimePoint now = std::chrono::steady_clock::now();
        if (frameStart && now - lastBytes > Silence) {
            framing_->Reset();
            frameStart.reset();
        }
        if (!frameStart)
            frameStart = now;
        lastBytes = now;
        const auto &requests = framing_->Feed(std::span(buffer.data(), static_cast<std::size_t>(received)));
        if (requests.empty())
            continue;
        const TimePoint requestStart = *std::exchange(frameStart, std::nullopt);
        for (const SerialRequest &request : requests) {
            Serve(request, requestStart);
            if (terminal_->MasterFd() < 0 || stopping_)
                break;
        }
    }
}

void SerialServer::Serve(const SerialRequest &request, TimePoint requestStart)
{
    const ExchangeFaults faults = bus_.Faults().Next(request.Message);
    if (faults.Vanish) {
        const std::lock_guard lock(terminalMutex_);
        terminal_->Close();
        return;
    }
    // Reading the line's settings costs a system call; only the wire time and a bound speed need it.
    const auto line = options_.EmulateWireTime || bus_.SpeedBound() ? terminal_->Line() : std::nullopt;
    if (faults.NoReply ||
        !bus_.Answers(request.Message.Address, line ? std::optional(line->Baud) : std::nullopt))
        return;
    std::vector<std::uint8_t> frame;
    if (request.Exception != 0) {
        frame = framing_->EncodeException(request.Message.Address, request.Exception);
    } else {
        std::optional<ModuleAnswer> answer = bus_.Exchange(request.Message);
        if (!answer)
            return;
        if (faults.WrongAddress)
            ++answer->Reply.Address;
        frame = framing_->EncodeAnswer(request, *answer);
    }
    if (frame.empty())
        return;
    // Every framing closes its frames with the checksum.
    if (faults.BadChecksum)
        frame.back() ^= 0xFF;
    if (faults.Noise)
        frame.insert(frame.begin(), NoiseBytes.begin(), NoiseBytes.end());
    // The reply is complete on the wire once the request has come in, the slave has seen it
    // end, and the reply has gone out, counted from the request's first bytes.
    TimePoint replyDone = requestStart + faults.Delay;
    if (options_.EmulateWireTime) {
        if (line) {
            replyDone += WireTime(framing_->RequestSize() + frame.size(), *line);
            if (options_.SilentIntervalBeforeReply)
                replyDone += RtuSilentInterval(*line);
        }
    }
    if (wake_.SleepUntil(replyDone))
        return;
    Send(frame);
}

void SerialServer::Send(const std::vector<std::uint8_t> &bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = ::write(terminal_->MasterFd(), bytes.data() + sent, bytes.size() - sent);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        sent += static_cast<std::size_t>(written);
    }
}

} // namespace kvsim
