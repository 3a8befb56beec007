/*
 * Decides between Czech and English from a setting or the locale's environment variables, and
 * holds the interface language in one atomic value. ChooseLanguage tries the setting, then the
 * locale, then the caller's fallback. It only returns its choice; InterfaceLanguage reports it
 * once SetInterfaceLanguage has stored it.
 */
#include "platform/UserLanguage.h"

#include <atomic>
#include <cstdlib>

namespace {

// Set at program start, read by the windows.
std::atomic<TUserLanguage> Interface{TUserLanguage::Czech};

bool IsSet(const char *value)
{
    return value != nullptr && *value != '\0';
}

// Folds only the ASCII letters of text; lowerCase must already be in lower case.
bool SameLetters(std::string_view text, std::string_view lowerCase)
{
    if (text.size() != lowerCase.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char letter = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
        if (letter != lowerCase[i])
            return false;
    }
    return true;
}

} // namespace

std::optional<TUserLanguage> LocaleNamedLanguage(const char *lcAll, const char *lcMessages, const char *lang)
{
    // An empty variable counts as unset. The first one set decides alone: LC_ALL=C with LANG=cs_CZ
    // names no language, not Czech.
    const char *chosen = IsSet(lcAll) ? lcAll : IsSet(lcMessages) ? lcMessages : lang;
    if (!IsSet(chosen))
        return std::nullopt;
    const std::string_view locale(chosen);
    // The two letters must be the whole name or be followed by _, . or @: "en_US" names English,
    // "eng" does not.
    const auto names = [&locale](std::string_view language) {
        return locale.substr(0, 2) == language &&
               (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
    };
    if (names("en"))
        return TUserLanguage::English;
    if (names("cs"))
        return TUserLanguage::Czech;
    return std::nullopt;
}

std::optional<TUserLanguage> LocaleNamedLanguage()
{
    return LocaleNamedLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

TUserLanguage LocaleLanguage(const char *lcAll, const char *lcMessages, const char *lang)
{
    return LocaleNamedLanguage(lcAll, lcMessages, lang).value_or(TUserLanguage::Czech);
}

std::optional<TUserLanguage> LanguageOfSetting(std::string_view value)
{
    if (SameLetters(value, "cs"))
        return TUserLanguage::Czech;
    if (SameLetters(value, "en"))
        return TUserLanguage::English;
    return std::nullopt;
}

TUserLanguage ChooseLanguage(std::string_view setting, TUserLanguage unnamed)
{
    if (const auto set = LanguageOfSetting(setting))
        return *set;
    return LocaleNamedLanguage().value_or(unnamed);
}

TUserLanguage InterfaceLanguage()
{
    return Interface.load();
}

void SetInterfaceLanguage(TUserLanguage language)
{
    Interface.store(language);
}
