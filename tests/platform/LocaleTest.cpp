// Locale data from the ICU tables for fixed locales, and locale-free upper-casing.
#include "platform/Locale.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Naming the locale keeps the results free of the user's own setting. The lists start with January
// and Sunday, so index 2 is March and index 1 is Monday.
TEST(LocaleData, FixedLocales)
{
    const Platform::LocaleData us = Platform::LocaleDataFor("en_US");
    EXPECT_EQ(us.decimalSeparator, ".");
    EXPECT_EQ(us.thousandsSeparator, ",");
#ifdef _WIN32
    EXPECT_EQ(us.shortDatePicture, "M/d/yyyy"); // the system's own pictures
#else
    EXPECT_EQ(us.shortDatePicture, "M/d/y");
#endif
    // Stops the test on a short list, which the indexing below would overrun.
    ASSERT_EQ(us.monthNames.size(), 12u);
    EXPECT_EQ(us.monthNames[0], "January");
    EXPECT_EQ(us.monthAbbreviations[11], "Dec");
    ASSERT_EQ(us.dayNames.size(), 7u);
    EXPECT_EQ(us.dayNames[0], "Sunday");
    EXPECT_EQ(us.dayAbbreviations[6], "Sat");

    const Platform::LocaleData de = Platform::LocaleDataFor("de_DE");
    EXPECT_EQ(de.decimalSeparator, ",");
    EXPECT_EQ(de.thousandsSeparator, ".");
#ifdef _WIN32
    EXPECT_TRUE(de.shortDatePicture == "dd.MM.yyyy" || de.shortDatePicture == "d.M.yyyy") << de.shortDatePicture;
#else
    EXPECT_EQ(de.shortDatePicture, "d.M.y");
#endif
    EXPECT_EQ(de.monthNames[2], "M\xC3\xA4rz");
    EXPECT_EQ(de.dayNames[1], "Montag");
}

#ifndef _WIN32
// On Windows the user's locale is the system's setting, not the environment's.
TEST(LocaleData, UserLocaleFollowsTheEnvironment)
{
    const char* saved = std::getenv("LC_ALL");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards saved serves only
    // to tell unset from empty when the variable is put back.
    const std::string old = saved == nullptr ? "" : saved;
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(Platform::UserLocaleData().decimalSeparator, ",");
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(Platform::UserLocaleData().decimalSeparator, ".");
    if (saved == nullptr) {
        unsetenv("LC_ALL");
    } else {
        setenv("LC_ALL", old.c_str(), 1);
    }
}
#endif

TEST(LocaleData, UpperCasing)
{
    // The literal is split because a \x escape takes in every hex digit that follows, and the e
    // would become part of it. The one letter \xC3\x9F turns into two, SS.
    EXPECT_EQ(Platform::Utf8UpperCase("Stra\xC3\x9F"
                                      "e"),
              "STRASSE");
    EXPECT_EQ(Platform::Utf8UpperCase("project info"), "PROJECT INFO");
    EXPECT_EQ(Platform::Utf8UpperCase("\xC3\xA9t\xC3\xA9"), "\xC3\x89T\xC3\x89");
    EXPECT_EQ(Platform::Utf8UpperCase(""), "");
}

} // namespace
