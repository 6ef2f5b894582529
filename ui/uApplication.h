#pragma once
// The application object: an error that escapes any event handler is shown in
// the toolkit's error dialog instead of ending the program; the toolkit's own
// texts speak the system's language.
#include <QApplication>

class QLocale;

class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *Receiver, QEvent *Event) override;
};

// The toolkit's own texts (its file, colour and font dialogs, its standard
// buttons) in the language of Locale, replacing an earlier choice. Where no
// translation for it is installed they stay in English. Gives whether one
// was loaded.
bool LoadToolkitTranslations(const QLocale &Locale);
