/*
 * Wraps LinkErrorText to return a string.
 */
#include "link/LinkErrorString.h"

#include "link/LinkBinding.h"
#include "link/TextBuffer.h"

std::string LinkErrorString(std::uint8_t kind, std::int32_t code)
{
    // Stays zeroed when LinkErrorText finds nothing bound.
    TTextBuffer text{};
    LinkErrorText(kind, code, text);
    return TextFromBuffer(text);
}
