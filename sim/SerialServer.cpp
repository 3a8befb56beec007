#include "sim/SerialServer.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace kvsim {

namespace {

// A frame not completed within this much silence is abandoned, as a module resynchronises
// on a pause in the traffic.
constexpr int SilenceMs = 50;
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
    wake_.Wake();
    if (thread_.joinable())
        thread_.join();
}

void SerialServer::Run()
{
    std::array<std::uint8_t, 256> buffer{};
    bool partial = false;
    for (;;) {
        std::array<pollfd, 2> fds{{{wake_.ReadFd(), POLLIN, 0}, {terminal_->MasterFd(), POLLIN, 0}}};
        const nfds_t count = terminal_->MasterFd() >= 0 ? 2 : 1;
        const int ready = ::poll(fds.data(), count, partial ? SilenceMs : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (fds[0].revents & POLLIN) != 0)
            return;
        if (ready == 0) {
            framing_->Reset();
            partial = false;
            continue;
        }
        const ssize_t received = ::read(terminal_->MasterFd(), buffer.data(), buffer.size());
        if (received <= 0) {
            // The slave side is gone for now; wait for the next open without spinning.
            if (wake_.SleepFor(std::chrono::milliseconds(SilenceMs)))
                return;
            continue;
        }
        const auto requests = framing_->Feed(std::span(buffer.data(), static_cast<std::size_t>(received)));
        partial = requests.empty();
        for (const SerialRequest &request : requests) {
            Serve(request);
            if (terminal_->MasterFd() < 0)
                break;
        }
    }
}

void SerialServer::Serve(const SerialRequest &request)
{
    const ExchangeFaults faults = bus_.Faults().Next(request.Message);
    if (faults.Vanish) {
        terminal_->Close();
        return;
    }
    const auto line = terminal_->Line();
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
        frame = framing_->EncodeAnswer(*answer);
    }
    if (frame.empty())
        return;
    // Every framing closes its frames with the checksum.
    if (faults.BadChecksum)
        frame.back() ^= 0xFF;
    if (faults.Noise)
        frame.insert(frame.begin(), NoiseBytes.begin(), NoiseBytes.end());
    std::chrono::microseconds delay = faults.Delay;
    if (options_.EmulateWireTime) {
        if (line)
            delay += WireTime(framing_->RequestSize() + frame.size(), *line);
    }
    if (delay.count() > 0 && wake_.SleepFor(delay))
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
