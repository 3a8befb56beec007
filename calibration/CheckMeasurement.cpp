/*
 * Reads an input's corrected value from the module and averages repeated readings into one point.
 * MeasureCheckPoint fixes the number of samples and hands over to MeasurePoint, which calls
 * ReadCorrectedInput for each. A failed reading or a stop discards the samples taken so far, so
 * callers must look at ErrorCode and Stopped before using the point.
 */
#include "calibration/CheckMeasurement.h"

#include "calibration/TestPoints.h"

#include "link/ModuleCatalogue.h"
#include "link/ModuleNumber.h"

#include <vector>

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

TCheckMeasurement MeasurePoint(const TModuleTarget &target, std::uint8_t input, std::uint8_t rangeCode,
                               double nominal, int samples, const TWait &wait, const TStopped &stopped)
{
    std::vector<double> values;
    for (int sample = 0; sample < samples; ++sample) {
        // Waits only between samples: five samples take four waits, 800 ms at the interval of 200
        // ms.
        if (sample > 0)
            wait(CheckSampleInterval);
        // Asked after the wait, so a stop during it prevents the next exchange. An empty function
        // must not be called, hence the first test.
        if (stopped && stopped())
            return {0, {}, true};
        const TCorrectedReading reading = ReadCorrectedInput(target, input, rangeCode);
        if (reading.ErrorCode != 0)
            return {reading.ErrorCode};
        values.push_back(reading.Value);
    }
    return {0, PointOfSamples(nominal, values)};
}

TCheckMeasurement MeasureCheckPoint(const TModuleTarget &target, std::uint8_t input, std::uint8_t rangeCode,
                                    double nominal, const TWait &wait, const TStopped &stopped)
{
    return MeasurePoint(target, input, rangeCode, nominal, CheckSamples, wait, stopped);
}
