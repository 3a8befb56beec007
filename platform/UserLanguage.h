#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The language of the windows and of kvctl: Czech, the reference, unless the user asks for English.
enum class TUserLanguage : std::uint8_t { Czech, English };

// The language the locale names, as the C library picks the messages' category: the first set of
// LC_ALL, LC_MESSAGES and LANG; English for "en" and "en_*", Czech for "cs" and "cs_*", nothing
// for another language or none (C, C.UTF-8, POSIX, nothing set).
std::optional<TUserLanguage> LocaleNamedLanguage(const char *lcAll, const char *lcMessages, const char *lang);
std::optional<TUserLanguage> LocaleNamedLanguage();
// The windows' language of the locale: English where it names English, Czech for anything else.
TUserLanguage LocaleLanguage(const char *lcAll, const char *lcMessages, const char *lang);

// "cs" or "en" as the settings file holds it, any case; nothing for an empty or unknown value.
std::optional<TUserLanguage> LanguageOfSetting(std::string_view value);

// The setting, where it names a language, overrides the locale; where neither names one, the
// language of the program's fallback: Czech for the windows, English for kvctl, whose help is
// English.
TUserLanguage ChooseLanguage(std::string_view setting, TUserLanguage unnamed = TUserLanguage::Czech);

// The language the program's texts are in: Czech until UseLanguage chose another.
TUserLanguage InterfaceLanguage();
void SetInterfaceLanguage(TUserLanguage language);
