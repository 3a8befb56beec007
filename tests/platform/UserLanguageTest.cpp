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
        TUserLanguage Expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", English},
        {nullptr, nullptr, "en_GB", English},
        {nullptr, nullptr, "en", English},
        {nullptr, nullptr, "en@shaw", English},
        {nullptr, nullptr, "cs_CZ.UTF-8", Czech},
        {nullptr, nullptr, "de_DE.UTF-8", Czech},
        {nullptr, nullptr, "C", Czech},
        {nullptr, nullptr, "eng", Czech},
        {nullptr, nullptr, nullptr, Czech},
        {"", "", "en_US.UTF-8", English}, // an empty variable counts as unset
        {"cs_CZ.UTF-8", "en_US.UTF-8", "en_US.UTF-8", Czech},
        {"en_US.UTF-8", "cs_CZ.UTF-8", "cs_CZ.UTF-8", English},
        {nullptr, "en_US.UTF-8", "cs_CZ.UTF-8", English},
        {nullptr, "cs_CZ.UTF-8", "en_US.UTF-8", Czech},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LocaleLanguage(c.LcAll, c.LcMessages, c.Lang), c.Expected)
            << (c.LcAll ? c.LcAll : "-") << ' ' << (c.LcMessages ? c.LcMessages : "-") << ' '
            << (c.Lang ? c.Lang : "-");
}

TEST(UserLanguage, SettingNamesALanguageOrNothing)
{
    EXPECT_EQ(LanguageOfSetting("cs"), Czech);
    EXPECT_EQ(LanguageOfSetting("EN"), English);
    EXPECT_EQ(LanguageOfSetting("en"), English);
    EXPECT_EQ(LanguageOfSetting(""), std::nullopt);
    EXPECT_EQ(LanguageOfSetting("english"), std::nullopt);
    EXPECT_EQ(LanguageOfSetting("de"), std::nullopt);
}
