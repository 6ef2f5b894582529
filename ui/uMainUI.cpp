#include "uMainUI.h"

#include "fMain.h"
#include "uDialogs.h"

void TMainUI::SetMainCaption(const std::string &Caption)
{
    if (FormMain)
        FormMain->setWindowTitle(QString::fromStdString(Caption));
}

void TMainUI::ShowError(const std::string &Text) { Dialogs().ShowErrorBox(Text); }
void TMainUI::ShowMessage(const std::string &Text) { Dialogs().ShowMessage(Text); }
void TMainUI::AddMessage(const std::string &Text) { ::AddMessage(Text); }
