#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The language of the windows and of kvctl: Czech, the reference, unless the user asks for English.
enum class TUserLanguage : std::uint8_t { Czech, English };

// The language of the locale as the C library picks the messages' category: the first set of
// LC_ALL, LC_MESSAGES and LANG; English for "en" and "en_*", Czech for anything else.
TUserLanguage LocaleLanguage(const char *lcAll, const char *lcMessages, const char *lang);
TUserLanguage LocaleLanguage();

// "cs" or "en" as the settings file holds it, any case; nothing for an empty or unknown value.
std::optional<TUserLanguage> LanguageOfSetting(std::string_view value);

// The setting, where it names a language, overrides the locale.
TUserLanguage ChooseLanguage(std::string_view setting);

// The language the program's texts are in: Czech until UseLanguage chose another.
TUserLanguage InterfaceLanguage();
void SetInterfaceLanguage(TUserLanguage language);
