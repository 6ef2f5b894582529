/*
 * Passes every event through Guarded, so an exception from any handler reaches the error dialog.
 * At start it installs the toolkit translation for the system locale, held in a static owner that
 * replaces any earlier one.
 */
#include "uApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

#include "uDialogs.h"

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName("Vorn KDS");
    LoadToolkitTranslations(QLocale::system());
}

bool TApplication::notify(QObject *Receiver, QEvent *Event)
{
    bool handled = false;
    Guarded([&] { handled = QApplication::notify(Receiver, Event); });
    return handled;
}

bool LoadToolkitTranslations(const QLocale &Locale)
{
    static std::unique_ptr<QTranslator> Installed;
    Installed.reset(); // a translator leaves the application when it goes
    auto Translator = std::make_unique<QTranslator>();
    // On a failed load the earlier translator has already been removed, so the toolkit texts fall
    // back to English.
    if (!Translator->load(Locale, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(Translator.get());
    Installed = std::move(Translator);
    return true;
}
