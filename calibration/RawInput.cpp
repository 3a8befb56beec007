/*
 * Gives one raw reading of an analog input as a double, after a wait the caller can replace.
 */
#include "calibration/RawInput.h"

#include "link/ModuleCatalogue.h"
#include "link/ModuleNumber.h"

#include <thread>

void SleepFor(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

TRawReading ReadRawInput(const TModuleTarget &target, std::uint8_t input, const TWait &wait)
{
    wait(RawReadingSettleTime);
    // Input 3 asks for parameter 19. With an error code the data bytes are not decoded.
    const TModuleReply reply = RequestModule(
        target, Command::ReadValue, static_cast<std::uint8_t>(ValueParameter::FirstRawInput + input));
    if (reply.ErrorCode != 0)
        return {reply.ErrorCode, 0.0};
    return {0, DecodeModuleNumber(reply.Data[0], reply.Data[1], reply.Data[2], reply.Data[3])};
}
