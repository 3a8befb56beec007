#pragma once

// Analog inputs behind the fake driver: range reads (command 102) answered from Ranges, value
// reads (command 0) with scripted bytes. Each reply's status byte is 0x40 + the exchange
// number, so that a test sees which reply a request carries on.

#include "link/ModuleCatalogue.h"
#include "tests/fakes/FakeDriverState.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

struct FakeAnalogInputs {
    using Bytes = std::array<std::uint8_t, 4>;

    std::array<std::uint8_t, 8> Ranges{};
    std::array<Bytes, 8> Values{};
    // Counted on the link's thread, looked at on the test's.
    std::atomic<int> Exchanges = 0;
    std::atomic<int> FailingExchange = 0; // 1-based; 0 = none
    std::int32_t FailingError = 4;
    std::function<void(int exchange)> OnRequest; // runs inside the exchange, before the reply

    FakeDriver::Reply Answer(const std::array<std::uint8_t, 8> &request)
    {
        const int exchange = ++Exchanges;
        if (OnRequest)
            OnRequest(exchange);
        FakeDriver::Reply reply;
        if (exchange == FailingExchange) {
            reply.Error = FailingError;
            return reply;
        }
        reply.Status = 0x40 + exchange;
        const bool range = request[1] == Command::ReadConfigByte;
        const std::uint8_t input = range ? request[4] : request[2];
        const Bytes bytes = range ? Bytes{input, input, Ranges.at(input), 0} : Values.at(input);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            reply.Data[i] = bytes[i];
        return reply;
    }

    void Attach()
    {
        FakeDriver::SetResponder(
            [this](const std::array<std::uint8_t, 8> &request) { return Answer(request); });
    }
};
