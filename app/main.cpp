// Program entry: application set-up, the windows, then the message loop
// until the main window closes.
#include <QApplication>

#include "fMain.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FormMain = new TFormMain;
    FormMain->show();
    const int rc = app.exec();
    delete FormMain;
    FormMain = nullptr;
    return rc;
}
