#pragma once
// The application object: an error that escapes any event handler is shown in
// the toolkit's error dialog instead of ending the program.
#include <QApplication>

class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *Receiver, QEvent *Event) override;
};
