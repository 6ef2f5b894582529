#pragma once
// The log chooser: the operator-action log, the event log or any text file,
// shown in the text window FormLog1.
#include <QDialog>

#include <string>

class QPushButton;

class TFormViewLogs : public QDialog {
    Q_OBJECT
public:
    explicit TFormViewLogs(QWidget *Parent = nullptr);
    ~TFormViewLogs() override;

    void Button1Click();
    void Button2Click();
    void Button3Click();

    QPushButton *Button1, *Button2, *Button3;
    std::string OpenDialog1; // where the open dialog starts: the last choice
};

extern TFormViewLogs *FormViewLogs;

// Show today's file of a log, the very file its writer appends to with the
// settings of this moment; a missing file is reported instead.
void ViewActsLog();
void ViewEventsLog();
