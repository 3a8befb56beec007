#include "platform/DecimalSeparator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Qt reads the regional settings once per process, so each locale is asked in a fresh child.
char SeparatorUnder(const char *locale)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("LC_ALL", locale, 1);
        ::_exit(static_cast<unsigned char>(DecimalSeparator()));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? static_cast<char>(WEXITSTATUS(status)) : '\0';
}

TEST(DecimalSeparator, FollowsTheRegionalSettings)
{
    EXPECT_EQ(SeparatorUnder("cs_CZ.UTF-8"), ',');
    EXPECT_EQ(SeparatorUnder("de_DE"), ',');
    EXPECT_EQ(SeparatorUnder("en_GB.UTF-8"), '.');
    EXPECT_EQ(SeparatorUnder("C"), '.');
}

} // namespace
