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
    const TTranslator translator = CurrentTranslator.load();
    return translator != nullptr ? translator(context, source) : std::string(source);
}
