/*
 * Simulates a serial module on a pseudo-terminal, so that a driver can open the slave side by its
 * path while a thread here answers on the master side. Start runs a loop that passes each chunk
 * read to a responder and writes back the result. The two factories at the end build responders
 * that turn chunks into frames. All threads watch one stop flag, which is never cleared, so a
 * closed peer cannot be started again.
 */
#include "PtyPeer.h"

#include "drivers/protocol/ModbusRtuFrame.h"
#include "drivers/protocol/Vexlink2Frame.h"
#include "sim/TerminalLineFormat.h"

#include <memory>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <thread>
#include <unistd.h>

PtyPeer::PtyPeer()
{
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    devicePath_ = name;
    termios attributes{};
    tcgetattr(slave_, &attributes);
    // Without raw mode the terminal would echo the driver's bytes, hold input back until a newline
    // and translate some control bytes.
    cfmakeraw(&attributes);
    tcsetattr(slave_, TCSANOW, &attributes);
}

PtyPeer::~PtyPeer()
{
    CloseMaster();
    // Held open until here, so the master sees no hang-up when the driver closes its own
    // descriptor.
    if (slave_ >= 0)
        ::close(slave_);
}

void PtyPeer::Start(Responder responder)
{
    thread_ = std::thread([this, responder = std::move(responder)] { Run(responder); });
}

void PtyPeer::InjectFromModule(const Bytes &bytes)
{
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("write to the pseudo-terminal failed");
    pollfd readable{slave_, POLLIN, 0};
    // Polling consumes nothing; the bytes stay queued for the driver.
    poll(&readable, 1, 2000);
}

void PtyPeer::Babble(std::uint8_t byte, std::chrono::microseconds every)
{
    babbler_ = std::thread([this, byte, every] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        auto next = std::chrono::steady_clock::now();
        while (!stop_ && next < end) {
            // A full line drops the byte rather than block the thread past a stop.
            pollfd writable{master_, POLLOUT, 0};
            if (poll(&writable, 1, 0) > 0 && (writable.revents & POLLOUT) && ::write(master_, &byte, 1) < 0)
                return;
            // Advancing from the schedule, not from the current time, keeps delays from adding up:
            // with 1000 µs, a write done at 300 µs sleeps 700.
            next += every;
            std::this_thread::sleep_until(next);
        }
    });
}

void PtyPeer::CloseMaster()
{
    stop_ = true;
    // Both threads use the master, so they must end before it is closed. A second call finds
    // nothing left to join or close.
    if (thread_.joinable())
        thread_.join();
    if (babbler_.joinable())
        babbler_.join();
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

unsigned PtyPeer::LineSpeed() const
{
    const auto line = kvsim::ReadTerminalLineFormat(master_);
    return line ? line->Baud : 0;
}

void PtyPeer::Run(Responder responder)
{
    while (!stop_) {
        pollfd waiting{master_, POLLIN, 0};
        // The 20 ms limit bounds how long an idle loop takes to notice the stop flag.
        if (poll(&waiting, 1, 20) <= 0 || !(waiting.revents & POLLIN))
            continue;
        std::uint8_t buffer[512];
        const ssize_t count = ::read(master_, buffer, sizeof buffer);
        if (count <= 0)
            continue;
        const Bytes answer = responder(std::span(buffer, static_cast<std::size_t>(count)));
        if (!answer.empty() && ::write(master_, answer.data(), answer.size()) < 0)
            return;
    }
}

PtyPeer::Responder
Vexlink2Responder(std::function<PtyPeer::Bytes(const Vexlink2::DecodedFrame &request)> answer)
{
    // Shared by all copies of the responder, so a frame split over several chunks is still
    // completed.
    auto receiver = std::make_shared<Vexlink2::Receiver>();
    return [receiver, answer](std::span<const std::uint8_t> received) {
        PtyPeer::Bytes out;
        for (const auto &frame : receiver->Feed(received)) {
            if (frame.Kind != Vexlink2::FrameKind::Request)
                continue;
            const auto bytes = answer(frame);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
        return out;
    };
}

PtyPeer::Responder ModbusResponder(std::function<PtyPeer::Bytes(const KvMessage &request)> answer)
{
    auto receiver = std::make_shared<ModbusRtu::Receiver>();
    return [receiver, answer](std::span<const std::uint8_t> received) {
        PtyPeer::Bytes out;
        for (const auto &frame : receiver->Feed(received)) {
            const auto message = ModbusRtu::MessageOf(frame);
            if (!message)
                continue;
            const auto bytes = answer(*message);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
        return out;
    };
}
