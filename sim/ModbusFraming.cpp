/*
 * Translates between Modbus RTU frames and the simulator's serial requests and answers. Received
 * bytes go through a receiver that is kept between calls, and the frames it yields become
 * requests. Answers go back as either a message frame or an exception frame.
 */
#include "drivers/protocol/ModbusRtuFrame.h"
#include "drivers/protocol/RefusalOnWire.h"
#include "sim/SerialFraming.h"

namespace kvsim {

namespace {

constexpr std::size_t HeaderSize = 4; // slave, function, byte count high and low
constexpr std::size_t CrcSize = 2;

class ModbusFraming final : public SerialFraming {
public:
    const std::vector<SerialRequest> &Feed(std::span<const std::uint8_t> bytes) override
    {
        // The list is a member returned by reference, so a caller must be done with it before the
        // next Feed.
        requests_.clear();
        for (const ModbusRtu::ParsedFrame &frame : receiver_.Feed(bytes)) {
            // An exception frame is some other station's answer, not a request.
            if (frame.Function != ModbusRtu::FunctionCode)
                continue;
            if (auto message = ModbusRtu::MessageOf(frame)) {
                // The slave address is what the bus is addressed by.
                message->Address = frame.Slave;
                requests_.push_back({*message});
            } else {
                // A frame that yields no message is still passed on, with just its slave address
                // and the exception code, so it is not silently lost.
                requests_.push_back({KvMessage{frame.Slave}, ModbusRtu::IllegalDataValue});
            }
        }
        return requests_;
    }

    void Reset() override { receiver_.Clear(); }

    std::vector<std::uint8_t> EncodeAnswer(const SerialRequest &, const ModuleAnswer &answer) const override
    {
        // A refusal takes precedence: the reply then supplies only its address, and the rest of it
        // is not sent.
        if (answer.Refused != Refusal::None)
            return ModbusRtu::EncodeException(answer.Reply.Address, ModbusExceptionOf(answer.Refused));
        return ModbusRtu::EncodeMessage(answer.Reply);
    }

    std::vector<std::uint8_t> EncodeException(std::uint8_t address, std::uint8_t exception) const override
    {
        return ModbusRtu::EncodeException(address, exception);
    }

    std::size_t RequestSize() const override { return HeaderSize + KvMessageSize + CrcSize; }

private:
    ModbusRtu::Receiver receiver_;
    std::vector<SerialRequest> requests_;
};

} // namespace

std::unique_ptr<SerialFraming> MakeModbusFraming()
{
    return std::make_unique<ModbusFraming>();
}

} // namespace kvsim
