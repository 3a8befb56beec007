#include "module/WordExchange.h"

#include "link/LinkErrorString.h"
#include "link/ModuleCatalogue.h"
#include "platform/Translate.h"

namespace {

constexpr std::uint8_t NoParameter = 0;

std::string StatusTextOf(const TModuleTarget &target, std::uint8_t errorCode)
{
    std::string text(1, ' ');
    text += LinkErrorString(target.Kind, errorCode);
    return text;
}

TWordRead ReadWord(const TModuleTarget &target, std::uint8_t command, std::uint8_t parameter)
{
    const TModuleReply reply = RequestModule(target, command, parameter);
    // Word is filled from the reply whatever the error code, so callers must look at Good first.
    return {reply.ErrorCode == 0, reply.Data, StatusTextOf(target, reply.ErrorCode), reply.ErrorCode};
}

} // namespace

TWordRead ReadDigitalInputs(const TModuleTarget &target)
{
    return ReadWord(target, Command::ReadValue, ValueParameter::DigitalWord);
}

TWordRead ReadStatusRegister(const TModuleTarget &target)
{
    return ReadWord(target, Command::ReadStatusRegister, NoParameter);
}

TWordWrite WriteDigitalOutputs(const TModuleTarget &target, const TBitWord &outputs)
{
    const TModuleReply reply =
        RequestModule(target, Command::WriteValue, ValueParameter::DigitalWord, outputs);
    std::string text = StatusTextOf(target, reply.ErrorCode);
    const bool written = reply.ErrorCode == 0;
    return {written, written ? Translate("WordExchange", OutputsWrittenText) : std::move(text),
            reply.ErrorCode};
}

std::optional<std::string> ClearStatusRegister(const TModuleTarget &target)
{
    const TModuleReply reply = RequestModule(target, Command::ClearStatusRegister, NoParameter);
    std::string text = StatusTextOf(target, reply.ErrorCode);
    if (reply.ErrorCode == 0)
        return std::nullopt;
    return text;
}
