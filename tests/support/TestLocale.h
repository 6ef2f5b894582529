#pragma once
// The locale a test program runs under, whatever locale the shell that started
// it has: the program writes numbers with the locale's decimal separator, so
// the expected texts of the tests hold only under a locale fixed beforehand.
// DEVAVEZ_TEST_LOCALE names another locale for the runs that prove a locale's
// own separator; C.UTF-8 otherwise.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string_view>

// The exit code CTest counts as a skipped test.
inline constexpr int TestSkippedExitCode = 77;

inline bool LocaleInstalled(const char *Name)
{
    locale_t Probe = newlocale(LC_ALL_MASK, Name, static_cast<locale_t>(0));
    if (!Probe)
        return false;
    freelocale(Probe);
    return true;
}

// Call first in main, before anything reads the locale. Gives false, and
// changes nothing, when the asked locale is not installed on this machine.
inline bool PinTestLocale()
{
    const char *Asked = std::getenv("DEVAVEZ_TEST_LOCALE");
    const char *Name = (Asked && *Asked) ? Asked : (LocaleInstalled("C.UTF-8") ? "C.UTF-8" : "C");
    if (!LocaleInstalled(Name)) {
        std::fprintf(stderr, "The locale %s is not installed here: these tests are skipped.\n", Name);
        return false;
    }
    setenv("LC_ALL", Name, 1);
    std::setlocale(LC_ALL, Name);
    return true;
}

// The decimal separator of the locale in force, and whether that is the
// Russian locale (the runs that DEVAVEZ_TEST_LOCALE=ru_RU.UTF-8 asks for).
inline char SeparatorInForce() { return std::localeconv()->decimal_point[0]; }
inline bool RussianLocaleInForce()
{
    return std::string_view(std::setlocale(LC_NUMERIC, nullptr)).starts_with("ru_RU");
}
