#pragma once

#include "abi/DriverCode.h"

#include <cstdint>

// Only a fault of the line is worth another attempt; the others would fail the same way again.
inline bool IsRetryable(std::int32_t code)
{
    return code == DriverCode::Timeout || code == DriverCode::ChecksumError ||
           code == DriverCode::ReplyMismatch;
}
