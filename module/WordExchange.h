#pragma once

#include "abi/TranslationMark.h"
#include "module/BitWord.h"
#include "module/ModuleExchange.h"

#include <cstdint>
#include <optional>
#include <string>

// The exchanges of the windows that watch or write a 32-bit word, each with the status text
// its window shows afterwards. The link's text of the error code is asked for after every
// exchange, also after a good one: for code 0 it is the driver's own success text.

struct TWordRead {
    bool Good = false;
    TBitWord Word{};        // the reply's D1..D4 when Good
    std::string StatusText; // one blank and the link's text of the error code
    std::uint8_t ErrorCode = 0;
};

TWordRead ReadDigitalInputs(const TModuleTarget &target);
TWordRead ReadStatusRegister(const TModuleTarget &target);

inline constexpr const char *OutputsWrittenText = KV_TRANSLATE_NOOP("WordExchange", " Data zapsána");

// A program decides by ErrorCode; StatusText is for a window to show.
struct TWordWrite {
    bool Written = false;
    std::string StatusText; // OutputsWrittenText in the user's language, or one blank and the error text
    std::uint8_t ErrorCode = 0;
};

TWordWrite WriteDigitalOutputs(const TModuleTarget &target, const TBitWord &outputs);

// Nothing on success: the window's next reading shows the cleared bits. Otherwise one blank
// and the error text.
std::optional<std::string> ClearStatusRegister(const TModuleTarget &target);
