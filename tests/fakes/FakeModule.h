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
    std::array<std::uint8_t, 256> Memory{};                            // block 0, the settings
    std::map<std::uint8_t, std::array<std::uint8_t, 256>> OtherBlocks; // e.g. the calibration blocks 30, 31
    std::map<std::uint8_t, std::uint8_t> ReadsBackAs; // address -> value returned by every read, in any block
    std::map<std::uint8_t, std::array<std::uint8_t, 4>> Values; // command 0: parameter -> D1..D4
    int FailingSend = 0;                                        // 1-based; 0 = none
    std::int32_t FailingError = 0;
    int Sends = 0;
    // Appended per exchange: "write 63=5", "read 63", in another block "write 30:2=5", "read 30:2",
    // and "value 16" for command 0.
    std::vector<std::string> *Trace = nullptr;

    // Command 0 with this parameter answers scaled ÷ 10^places as a module number.
    void SetReading(std::uint8_t parameter, std::int32_t scaled, std::uint8_t places = 0)
    {
        const std::uint32_t magnitude = static_cast<std::uint32_t>(scaled < 0 ? -scaled : scaled);
        Values[parameter] = {static_cast<std::uint8_t>(magnitude), static_cast<std::uint8_t>(magnitude >> 8),
                             static_cast<std::uint8_t>(((magnitude >> 16) & 0x7F) | (scaled < 0 ? 0x80 : 0)),
                             places};
    }

    std::array<std::uint8_t, 256> &Block(std::uint8_t block)
    {
        return block == MemoryBlock::Settings ? Memory : OtherBlocks[block];
    }

    FakeDriver::Reply Answer(const std::array<std::uint8_t, 8> &request)
    {
        ++Sends;
        const std::uint8_t command = request[1];
        const std::uint8_t parameter = request[2];
        const std::uint8_t address = request[4];
        if (Trace != nullptr) {
            const std::string cell =
                (parameter == MemoryBlock::Settings ? "" : std::to_string(parameter) + ":") +
                std::to_string(address);
            Trace->push_back(command == Command::ReadValue ? "value " + std::to_string(parameter)
                             : command == Command::WriteConfigByte
                                 ? "write " + cell + "=" + std::to_string(request[6])
                                 : "read " + cell);
        }
        FakeDriver::Reply reply;
        if (Sends == FailingSend) {
            reply.Error = FailingError;
            return reply;
        }
        if (command == Command::WriteConfigByte) {
            Block(parameter)[address] = request[6];
        } else if (command == Command::ReadConfigByte) {
            const auto stuck = ReadsBackAs.find(address);
            reply.Data = {address, address,
                          stuck != ReadsBackAs.end() ? stuck->second : Block(parameter)[address], 0};
        } else if (command == Command::ReadValue) {
            const auto value = Values.find(parameter);
            if (value != Values.end())
                reply.Data = {value->second[0], value->second[1], value->second[2], value->second[3]};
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

    // Whatever kind the test left open.
    void TearDown() override
    {
        for (std::uint8_t kind = 0; kind < InterfaceKindCount; ++kind) {
            std::int32_t handle = Data.LinkHandle;
            LinkClose(kind, handle);
        }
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
