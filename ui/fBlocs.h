#pragma once
// The block palette: a tool window of buttons, each adding one block of a
// fixed kind and caption to the current diagram.
#include "uToolWindow.h"

class QPushButton;
class QStatusBar;

class TFormBlocs : public TToolWindow {
    Q_OBJECT
public:
    explicit TFormBlocs(QWidget *Parent = nullptr);

    // The button of a name ("BitBtn1" ... "BitBtn21"); nullptr when there is none.
    QPushButton *Button(const char *Name) const;

    QStatusBar *StatusBar1 = nullptr;
};

extern TFormBlocs *FormBlocs;

// Adds a block of the kind with the caption at (1, 1) of the current diagram
// and redraws it: what every palette button and block menu item does.
void AddBlockToCurrentDiagram(int Kind, const char *Caption);
