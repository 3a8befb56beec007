#pragma once

// A module's configuration memory behind the fake driver, with faults on request, and a link
// to it opened through the fake libraries.

#include "core/TData.h"
#include "link/LinkBinding.h"
#include "link/ModuleCatalogue.h"
#include "tests/fakes/FakeDriverFolder.h"
#include "tests/fakes/FakeDriverState.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct FakeModule {
    std::array<std::uint8_t, 256> Memory{};
    std::map<std::uint8_t, std::uint8_t> ReadsBackAs; // address -> value returned by every read
    int FailingSend = 0;                              // 1-based; 0 = none
    std::int32_t FailingError = 0;
    int Sends = 0;
    std::vector<std::string> *Trace = nullptr; // "write 63=5" / "read 63" appended per exchange

    FakeDriver::Reply Answer(const std::array<std::uint8_t, 8> &request)
    {
        ++Sends;
        const std::uint8_t command = request[1];
        const std::uint8_t address = request[4];
        if (Trace != nullptr) {
            Trace->push_back(command == Command::WriteConfigByte
                                 ? "write " + std::to_string(address) + "=" + std::to_string(request[6])
                                 : "read " + std::to_string(address));
        }
        FakeDriver::Reply reply;
        if (Sends == FailingSend) {
            reply.Error = FailingError;
            return reply;
        }
        if (command == Command::WriteConfigByte) {
            Memory[address] = request[6];
        } else if (command == Command::ReadConfigByte) {
            const auto stuck = ReadsBackAs.find(address);
            reply.Data = {address, address, stuck != ReadsBackAs.end() ? stuck->second : Memory[address], 0};
        }
        return reply;
    }

    void Attach()
    {
        FakeDriver::SetResponder(
            [this](const std::array<std::uint8_t, 8> &request) { return Answer(request); });
    }
};

// Binds the complete fake libraries and leaves nothing bound behind.
class FakeLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeDriver::Reset();
        SetDriverFolder(FakeDriver::CompleteFolder());
        SetDataDefaults(&Data);
    }

    void TearDown() override
    {
        std::int32_t handle = 0;
        LinkClose(ikComPort, handle);
        SetDriverFolder({});
    }

    // A link of kind 0 as the connection dialog leaves it, with a fresh call log.
    void Connect()
    {
        ASSERT_EQ(LinkOpen(ikComPort, Data.LinkHandle, Data.DriverInitBlock), 0);
        Data.Connected = true;
        FakeDriver::Reset();
        Module.Attach();
    }

    static std::vector<std::int32_t> SendRequest(std::size_t index)
    {
        return FakeDriver::CallsOf("Send").at(index).Request;
    }

    TData Data{};
    FakeModule Module;
};
