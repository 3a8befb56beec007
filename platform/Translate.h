#pragma once

#include "abi/TranslationMark.h"

#include <initializer_list>
#include <string>
#include <string_view>

// The plain layers' texts in the user's language. The Czech text is the source and what comes
// back until a program sets a translator: the Qt programs and kvctl set Qt's, so these layers
// stay free of Qt. lupdate collects the literal calls to Translate as it does translate().
using TTranslator = std::string (*)(const char *context, const char *source);

void SetTranslator(TTranslator translator);
std::string Translate(const char *context, const char *source);
inline std::string Translate(const char *context, const std::string &source)
{
    return Translate(context, source.c_str());
}

// The text with each %1 … %9 replaced by its value, as Qt's arg fills a translated text; a %
// without a value given is kept.
std::string FillArguments(std::string_view text, std::initializer_list<std::string_view> values);
