// Program entry: application set-up, the windows, then the message loop
// until the main window closes.
#include "fAccessWindows.h"
#include "fBlocs.h"
#include "fGlobal.h"
#include "fHelp.h"
#include "fInput.h"
#include "fInstruc.h"
#include "fLink.h"
#include "fLog1.h"
#include "fMain.h"
#include "fMessage.h"
#include "fOutput.h"
#include "fProps.h"
#include "fServer.h"
#include "fTimer.h"
#include "fVar.h"
#include "fVid.h"
#include "uApplication.h"

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    // The user base, made by the main window's start-up, opens these windows.
    InstallAccessWindows();
    // The windows are created once, in this order, the main window first
    // (its creation is the start-up), and live until exit. The editors sit
    // on top of the settings dialog that opens them.
    new TFormMain; // FormMain
    FormBlocs = new TFormBlocs(FormMain);
    FormGlobal = new TFormGlobal(FormMain);
    FormHelp = new TFormHelp(FormMain);
    FormInput = new TFormInput(FormMain);
    FormViewLogs = new TFormViewLogs(FormMain);
    FormLink = new TFormLink(FormGlobal);
    FormLog1 = new TFormLog1(FormMain);
    FormMessage = new TFormMessage(FormMain);
    FormOutput = new TFormOutput(FormMain);
    CreateFormProps(FormMain);
    FormServer = new TFormServer(FormGlobal);
    FormTimer = new TFormTimer(FormMain);
    FormVar = new TFormVar(FormGlobal);
    FormVid = new TFormVid(FormMain);
    FormMain->show();
    const int rc = app.exec();
    delete FormMain; // its children, the other windows, go with it
    return rc;
}
