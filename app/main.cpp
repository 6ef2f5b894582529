// Program entry: application set-up, the windows, then the message loop
// until the main window closes.
#include "fMain.h"
#include "uApplication.h"

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    FormMain = new TFormMain;
    FormMain->show();
    const int rc = app.exec();
    delete FormMain;
    FormMain = nullptr;
    return rc;
}
