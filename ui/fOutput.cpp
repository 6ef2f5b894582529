#include "fOutput.h"

#include <QPlainTextEdit>
#include <QScrollBar>

#include "uLogFiles.h"

TFormOutput *FormOutput = nullptr;

std::vector<std::string> MemoLines(const QPlainTextEdit &Memo)
{
    std::vector<std::string> Lines;
    if (Memo.document()->isEmpty())
        return Lines;
    for (const QString &Line : Memo.toPlainText().split('\n'))
        Lines.push_back(Line.toStdString());
    return Lines;
}

void SetMemoLines(QPlainTextEdit &Memo, const std::vector<std::string> &Lines)
{
    Memo.clear();
    for (const std::string &Line : Lines)
        Memo.appendPlainText(QString::fromStdString(Line));
}

void ShowFromStart(QPlainTextEdit &Memo)
{
    Memo.moveCursor(QTextCursor::Start);
    Memo.horizontalScrollBar()->setValue(0);
    Memo.verticalScrollBar()->setValue(0);
}

TFormOutput::TFormOutput(QWidget *Parent) : TRunWindowBase(Parent)
{
    setObjectName("FormOutput");
    setWindowTitle("Вывод");
    resize(313, 153);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setMinimumSize(284, 90);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    BitBtn1 = MakeNextButton([this] { BitBtn1Click(); });
    Label1 = MakeLinkLabel([this] { Label1Click(); });
    LayOut(Memo1, Label1, BitBtn1);
}

void TFormOutput::SetLines(const std::vector<std::string> &Lines)
{
    SetMemoLines(*Memo1, Lines);
    ShowFromStart(*Memo1);
}

void TFormOutput::BitBtn1Click() { ResumeRun(); }

void TFormOutput::Label1Click() { OpenCurrentBlockDocument(); }
