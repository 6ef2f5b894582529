#pragma once
// A modeless tool window that stays on top of the program's other windows and
// keeps out of the task bar: the palette and the run-time windows. Escape
// does not close it as it would close a dialog: a run-time window hidden so
// would leave its run waiting with no step pending, and the palette closes
// only through its own close button.
#include <QDialog>

class TToolWindow : public QDialog {
    Q_OBJECT
public:
    explicit TToolWindow(QWidget *Parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *Event) override;
};
