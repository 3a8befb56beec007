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

TUserLanguage LocaleLanguage(const char *lcAll, const char *lcMessages, const char *lang)
{
    const char *chosen = IsSet(lcAll) ? lcAll : IsSet(lcMessages) ? lcMessages : lang;
    if (!IsSet(chosen))
        return TUserLanguage::Czech;
    const std::string_view locale(chosen);
    const bool english = locale.substr(0, 2) == "en" &&
                         (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
    return english ? TUserLanguage::English : TUserLanguage::Czech;
}

TUserLanguage LocaleLanguage()
{
    return LocaleLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::optional<TUserLanguage> LanguageOfSetting(std::string_view value)
{
    if (SameLetters(value, "cs"))
        return TUserLanguage::Czech;
    if (SameLetters(value, "en"))
        return TUserLanguage::English;
    return std::nullopt;
}

TUserLanguage ChooseLanguage(std::string_view setting)
{
    return LanguageOfSetting(setting).value_or(LocaleLanguage());
}

TUserLanguage InterfaceLanguage()
{
    return Interface.load();
}

void SetInterfaceLanguage(TUserLanguage language)
{
    Interface.store(language);
}
