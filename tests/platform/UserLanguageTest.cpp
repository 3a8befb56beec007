/*
 * Checks how a language is chosen from three locale variables and from the text of a setting.
 * LocaleNamedLanguage answers only when the deciding variable names Czech or English;
 * LocaleLanguage gets the same values and is expected to give Czech where the first has no answer.
 */
#include "platform/UserLanguage.h"

#include <gtest/gtest.h>

namespace {

constexpr auto Czech = TUserLanguage::Czech;
constexpr auto English = TUserLanguage::English;

} // namespace

TEST(UserLanguage, LocaleDecidesByTheFirstSetVariable)
{
    struct Case {
        const char *LcAll;
        const char *LcMessages;
        const char *Lang;
        std::optional<TUserLanguage> Named; // kvctl falls back on English without one
        TUserLanguage Windows;
    };
    // LC_ALL goes before LC_MESSAGES and that before LANG, and the first one set decides even when
    // it names neither language: C.UTF-8 in LcAll gives nothing although Lang says cs_CZ. The
    // language code must match whole, so eng and csb_PL do not pass for en and cs.
    const Case cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", English, English},
        {nullptr, nullptr, "en_GB", English, English},
        {nullptr, nullptr, "en", English, English},
        {nullptr, nullptr, "en@shaw", English, English},
        {nullptr, nullptr, "cs_CZ.UTF-8", Czech, Czech},
        {nullptr, nullptr, "cs", Czech, Czech},
        {nullptr, nullptr, "de_DE.UTF-8", std::nullopt, Czech},
        {nullptr, nullptr, "C", std::nullopt, Czech},
        {nullptr, nullptr, "C.UTF-8", std::nullopt, Czech},
        {nullptr, nullptr, "POSIX", std::nullopt, Czech},
        {nullptr, nullptr, "eng", std::nullopt, Czech},
        {nullptr, nullptr, "csb_PL", std::nullopt, Czech},
        {nullptr, nullptr, nullptr, std::nullopt, Czech},
        {"", "", "en_US.UTF-8", English, English}, // an empty variable counts as unset
        {"cs_CZ.UTF-8", "en_US.UTF-8", "en_US.UTF-8", Czech, Czech},
        {"en_US.UTF-8", "cs_CZ.UTF-8", "cs_CZ.UTF-8", English, English},
        {nullptr, "en_US.UTF-8", "cs_CZ.UTF-8", English, English},
        {nullptr, "cs_CZ.UTF-8", "en_US.UTF-8", Czech, Czech},
        {"C.UTF-8", nullptr, "cs_CZ.UTF-8", std::nullopt, Czech},
    };
    for (const Case &c : cases) {
        // Null is shown as a dash, because a std::string must not be built from a null pointer.
        SCOPED_TRACE(std::string(c.LcAll ? c.LcAll : "-") + ' ' + (c.LcMessages ? c.LcMessages : "-") + ' ' +
                     (c.Lang ? c.Lang : "-"));
        EXPECT_EQ(LocaleNamedLanguage(c.LcAll, c.LcMessages, c.Lang), c.Named);
        EXPECT_EQ(LocaleLanguage(c.LcAll, c.LcMessages, c.Lang), c.Windows);
    }
}

TEST(UserLanguage, SettingNamesALanguageOrNothing)
{
    // Letter case does not matter, but a longer word such as english is refused.
    EXPECT_EQ(LanguageOfSetting("cs"), Czech);
    EXPECT_EQ(LanguageOfSetting("EN"), English);
    EXPECT_EQ(LanguageOfSetting("en"), English);
    EXPECT_EQ(LanguageOfSetting(""), std::nullopt);
    EXPECT_EQ(LanguageOfSetting("english"), std::nullopt);
    EXPECT_EQ(LanguageOfSetting("de"), std::nullopt);
}
