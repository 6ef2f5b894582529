// The toolkit's own texts follow the system's language.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>

#include "uApplication.h"

namespace {

std::string Toolkit(const char *Context, const char *Text)
{
    return QCoreApplication::translate(Context, Text).toStdString();
}

} // namespace

TEST(ToolkitTranslations, RussianUnderARussianLocaleEnglishOtherwise)
{
    ASSERT_TRUE(LoadToolkitTranslations(QLocale("ru_RU")));
    EXPECT_EQ(Toolkit("QFileDialog", "Look in:"), "Перейти к:");
    EXPECT_EQ(Toolkit("QPlatformTheme", "Cancel"), "Отмена");

    LoadToolkitTranslations(QLocale("en_US"));
    EXPECT_EQ(Toolkit("QFileDialog", "Look in:"), "Look in:");
    EXPECT_EQ(Toolkit("QPlatformTheme", "Cancel"), "Cancel");

    // A language without installed translations leaves the English texts.
    EXPECT_FALSE(LoadToolkitTranslations(QLocale(QLocale::Zulu)));
    EXPECT_EQ(Toolkit("QPlatformTheme", "Cancel"), "Cancel");
}
