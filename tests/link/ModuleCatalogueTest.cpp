/*
 * Pins the memory addresses and blocks computed for the settings and calibration of single
 * channels, since a shifted one would silently reach the data of another channel.
 */
#include "link/ModuleCatalogue.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuleCatalogue, AddressesTheSettingsAndCalibrationMemory)
{
    EXPECT_EQ(SettingsAddress::AinRange(5), 5);
    EXPECT_EQ(SettingsAddress::DoutInitial(0), 32);
    EXPECT_EQ(SettingsAddress::DinNegation(3), 42);
    EXPECT_EQ(SettingsAddress::DoutNegation(2), 40);
    EXPECT_EQ(ValueParameter::FirstRawInput + 6, 22);
    // Channels 3 and 5 lie in different calibration blocks.
    EXPECT_EQ(CalibrationLayout::Block(3), MemoryBlock::CalibrationLow);
    EXPECT_EQ(CalibrationLayout::Block(5), MemoryBlock::CalibrationHigh);
    EXPECT_EQ(CalibrationLayout::BaseAddress(5, RangeCode::Volts2), 80);
    EXPECT_EQ(CalibrationLayout::BaseAddress(7, RangeCode::MilliAmps20), 224);
}

} // namespace
