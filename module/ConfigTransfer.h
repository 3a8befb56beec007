#pragma once

#include "core/TData.h"
#include "core/TModuleConfig.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

// One byte of a configuration dialog: where it lives in the module and which byte of the
// record it fills. The record is a plain array of bytes, so a byte is named by its offset.
struct TConfigStep {
    std::uint8_t MemoryAddress;
    std::size_t RecordOffset;
};

std::uint8_t &RecordByte(TModuleConfig &config, const TConfigStep &step);
std::uint8_t RecordByte(const TModuleConfig &config, const TConfigStep &step);

// How a transfer reaches its window.
struct TTransferUi {
    std::function<void(const std::string &)> ShowStatus; // UTF-8, shown at once
    std::function<void()> Pause;                         // between exchanges
    std::function<bool()> StopRequested;                 // asked before each step; may be empty
};

// Stopped: the window asked for no further request; nothing more is shown.
enum class TTransferOutcome { NoLink, Completed, LinkError, Mismatch, Stopped };

// Reads the steps' bytes into the record in list order; stops at the first failing exchange,
// keeping the bytes read before it.
TTransferOutcome ReadConfiguration(const TData *data, std::span<const TConfigStep> steps,
                                   TModuleConfig &config, const TTransferUi &ui);

// Writes the steps' bytes, each verified by reading it back; stops at the first failure, with
// no retry and no rollback.
TTransferOutcome WriteConfiguration(const TData *data, std::span<const TConfigStep> steps,
                                    const TModuleConfig &config, const TTransferUi &ui);
