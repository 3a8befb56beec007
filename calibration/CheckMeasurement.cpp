#include "calibration/CheckMeasurement.h"

#include "link/ModuleCatalogue.h"
#include "link/ModuleNumber.h"

TCorrectedReading ReadCorrectedInput(const TModuleTarget &target, std::uint8_t input, std::uint8_t rangeCode)
{
    const TModuleReply reply = RequestModule(
        target, Command::ReadValue, static_cast<std::uint8_t>(ValueParameter::FirstAnalogInput + input));
    if (reply.ErrorCode != 0)
        return {reply.ErrorCode};
    const double value = DecodeModuleNumber(reply.Data[0], reply.Data[1], reply.Data[2], reply.Data[3]);
    // The module reports amperes; the applied current is typed in milliamperes.
    return {0, rangeCode == RangeCode::MilliAmps20 ? value * 1000.0 : value};
}

TCheckMeasurement MeasureCheckPoint(const TModuleTarget &target, std::uint8_t input, std::uint8_t rangeCode,
                                    double nominal, const TWait &wait)
{
    double sum = 0.0;
    for (int sample = 0; sample < CheckSamples; ++sample) {
        if (sample > 0)
            wait(CheckSampleInterval);
        const TCorrectedReading reading = ReadCorrectedInput(target, input, rangeCode);
        if (reading.ErrorCode != 0)
            return {reading.ErrorCode};
        sum += reading.Value;
    }
    return {0, {nominal, sum / CheckSamples, CheckSamples}};
}
