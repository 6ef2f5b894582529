#include "uApplication.h"

#include "uDialogs.h"

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName("Vorn KDS");
}

bool TApplication::notify(QObject *Receiver, QEvent *Event)
{
    bool handled = false;
    Guarded([&] { handled = QApplication::notify(Receiver, Event); });
    return handled;
}
