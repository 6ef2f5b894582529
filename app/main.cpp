// Program entry: application set-up, the windows, then the message loop
// until the main window closes.
#include "fBlocs.h"
#include "fInput.h"
#include "fMain.h"
#include "fMessage.h"
#include "fOutput.h"
#include "fTimer.h"
#include "uApplication.h"

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    // The windows are created once, the main window first, and live until exit.
    new TFormMain; // FormMain
    FormBlocs = new TFormBlocs(FormMain);
    FormInput = new TFormInput(FormMain);
    FormMessage = new TFormMessage(FormMain);
    FormOutput = new TFormOutput(FormMain);
    FormTimer = new TFormTimer(FormMain);
    FormMain->show();
    const int rc = app.exec();
    delete FormMain; // its children, the other windows, go with it
    return rc;
}
