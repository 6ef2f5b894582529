#include "uToolWindow.h"

#include <QKeyEvent>

TToolWindow::TToolWindow(QWidget *Parent) : QDialog(Parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setModal(false);
}

void TToolWindow::keyPressEvent(QKeyEvent *Event)
{
    // The key QDialog would answer with reject(), which hides the window.
    if (Event->matches(QKeySequence::Cancel)) {
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}
