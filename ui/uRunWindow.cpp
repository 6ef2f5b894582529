#include "uRunWindow.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "fMain.h"
#include "uDialogs.h"
#include "uKDSCore.h"
#include "uRunEngine.h"

TLinkLabel::TLinkLabel(const QString &Text, QWidget *Parent) : QLabel(Text, Parent)
{
    setStyleSheet("color: blue; text-decoration: underline;");
    setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(Event);
}

TRunWindowBase::TRunWindowBase(QWidget *Parent) : QDialog(Parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setModal(false);
}

void TRunWindowBase::ShowForRun()
{
    OpenedBy = RunSerial;
    if (FormMain) {
        QRect Frame = frameGeometry();
        Frame.moveCenter(FormMain->frameGeometry().center());
        move(Frame.topLeft());
    }
    show();
    raise();
}

void TRunWindowBase::ResumeRun()
{
    // A window left open by a run that has since been stopped and started
    // again must not advance the new run past a wait of its own.
    if (OpenedBy == RunSerial && StepFlag)
        StepFlag->Set(11);
    hide();
}

void TRunWindowBase::BeginCountdown() { CountingFor = RunSerial; }

void TRunWindowBase::ResumeAfterCountdown()
{
    if (CountingFor == OpenedBy)
        ResumeRun();
}

QPushButton *TRunWindowBase::NewNextButton()
{
    auto *Button = new QPushButton("Далее", this);
    Button->setDefault(true);
    Button->setAutoDefault(true);
    return Button;
}

void TRunWindowBase::LayOut(QWidget *Body, QWidget *Link, QWidget *Button)
{
    auto *Column = new QVBoxLayout(this);
    Column->addWidget(Body, 1);
    auto *Row = new QHBoxLayout;
    Row->addWidget(Link);
    Row->addStretch(1);
    Row->addWidget(Button);
    Column->addLayout(Row);
}
