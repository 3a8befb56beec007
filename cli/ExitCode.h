#pragma once

// What kvctl's exit status tells a script.
namespace ExitCode {
inline constexpr int Success = 0;
// a file that cannot be read or written, a refused file, a bad measurement, a broken journal chain
inline constexpr int Failure = 1;
inline constexpr int UsageError = 2;     // the command line itself, also a certificate FILE that exists
inline constexpr int LinkError = 3;      // the driver's code and text on standard error
inline constexpr int VerifyMismatch = 4; // a byte read back different from what was written
inline constexpr int ModuleNotFound = 5; // no module answered
inline constexpr int NotVerified = 6;    // no valid reference, or nothing measured after the adjustment
inline constexpr int Conditional = 7;    // a result ± its uncertainty straddles the tolerance
// config diff, as diff(1): 0 the same, 1 different, 2 any trouble (the failure on standard error).
inline constexpr int Differ = 1;
inline constexpr int DiffTrouble = 2;
} // namespace ExitCode
