// Program entry: application set-up, the windows, then the message loop
// until the main window closes.
#include "fBlocs.h"
#include "fMain.h"
#include "uApplication.h"

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    // The windows are created once, the main window first, and live until exit.
    FormMain = new TFormMain;
    FormBlocs = new TFormBlocs(FormMain);
    FormMain->show();
    const int rc = app.exec();
    delete FormMain;
    FormMain = nullptr;
    return rc;
}
