#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a model offers to calibrate: its inputs AIN0 .. AIN(Inputs - 1), its ranges in the order
// the window lists them, and the caption of the box the applied value is typed into.
struct TCalibrationOffer {
    int Inputs = 0;
    std::vector<std::uint8_t> Ranges;
    const char *ValueCaption = "";

    bool Offers(std::uint8_t rangeCode) const;
};

// By the model ("KV-230"); the comparison is exact, and any other model counts as an eight-input
// voltage module.
TCalibrationOffer CalibrationOfferOf(const std::string &model);

// The range calibrated when this one is chosen: a model that measures current only calibrates
// 0 - 20mA whatever is chosen.
std::uint8_t CalibratedRange(const std::string &model, std::uint8_t chosen);
