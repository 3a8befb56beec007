/*
 * Sends each text through one process-wide translator function, or returns the source text while
 * none is set, and fills numbered places in texts.
 */
#include "platform/Translate.h"

#include <atomic>

namespace {

// Set once at program start, read by any thread that makes a text.
std::atomic<TTranslator> CurrentTranslator{nullptr};

} // namespace

void SetTranslator(TTranslator translator)
{
    CurrentTranslator.store(translator);
}

std::string Translate(const char *context, const char *source)
{
    // Loaded once, so that the null check and the call see the same pointer.
    const TTranslator translator = CurrentTranslator.load();
    return translator != nullptr ? translator(context, source) : std::string(source);
}

std::string FillArguments(std::string_view text, std::initializer_list<std::string_view> values)
{
    std::string filled;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only one digit is read: with a single value, "%12" gives that value followed by "2".
        const auto number = i + 1 < text.size() ? text[i + 1] - '0' : 0;
        if (text[i] == '%' && number >= 1 && static_cast<std::size_t>(number) <= values.size()) {
            filled += *(values.begin() + (number - 1));
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}
