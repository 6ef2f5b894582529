/*
 * Offers the two logs or any chosen file, and shows the choice in the text window FormLog1. The
 * two logs go through ViewLog, which builds today's path with LogFileName and reports a missing
 * file in a message box instead of opening it. The third button asks for a file with the open
 * dialog. Every button runs its handler inside Guarded, and the chooser closes after a file is
 * shown.
 */
#include "fInstruc.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "fLog1.h"
#include "uDataFiles.h"
#include "uDialogs.h"
#include "uFormKit.h"
#include "uKDSCore.h"
#include "uLogFiles.h"

TFormViewLogs *FormViewLogs = nullptr;

namespace {

void ViewLog(const std::string &Name, const std::string &Ext, const char *Caption)
{
    const std::string path = LogFileName(Name, Ext);
    if (!FileExists(path)) {
        Dialogs().ShowMessage("Отсутствует файл " + path);
        return;
    }
    // Precondition: FormLog1 has already been created, as it is used here without a check.
    FormLog1->ShowFile(path, Caption);
}

} // namespace

void ViewActsLog() { ViewLog(ActsLogName, ActsLogExt, "Журнал действий оператора"); }
void ViewEventsLog() { ViewLog(EventsLogName, EventsLogExt, "Журнал событий"); }

TFormViewLogs::TFormViewLogs(QWidget *Parent) : QDialog(Parent)
{
    PrepareForm(this, "FormViewLogs", "Выбор журнала", 260, 120, fsFixedSize);
    // Non-modal, so the main window stays usable while the chooser is open, and show() returns at
    // once.
    setModal(false);
    auto *column = new QVBoxLayout(this);
    Button1 = new QPushButton("Журнал действий оператора", this);
    Button2 = new QPushButton("Журнал сообщений", this);
    Button3 = new QPushButton("Выбор файла для просмотра", this);
    for (QPushButton *b : {Button1, Button2, Button3})
        column->addWidget(b);
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { Guarded([this] { Button3Click(); }); });
}

TFormViewLogs::~TFormViewLogs()
{
    if (FormViewLogs == this)
        FormViewLogs = nullptr;
}

void TFormViewLogs::Button1Click()
{
    ViewActsLog();
    close();
}

void TFormViewLogs::Button2Click()
{
    ViewEventsLog();
    close();
}

void TFormViewLogs::Button3Click()
{
    // Cancelling the open dialog closes the chooser as well. OpenDialog1 keeps the last chosen
    // path as the dialog's starting point.
    if (!Dialogs().ChooseOpenFile(OpenDialog1)) {
        close();
        return;
    }
    // A missing file leaves the chooser open, so the operator can pick another.
    if (!FileExists(OpenDialog1)) {
        Dialogs().ShowMessage("Файл " + OpenDialog1 + " не найден");
        return;
    }
    FormLog1->ShowFile(OpenDialog1, "Файл " + OpenDialog1);
    close();
}
