#include "fOutput.h"

#include <QPlainTextEdit>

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
    // The whole text at once: the memo then shows it from its first character,
    // where adding line by line would leave it scrolled to the end.
    std::string Text;
    for (size_t i = 0; i < Lines.size(); ++i)
        Text += (i ? "\n" : "") + Lines[i];
    Memo.setPlainText(QString::fromStdString(Text));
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
}

void TFormOutput::BitBtn1Click() { ResumeRun(); }

void TFormOutput::Label1Click() { OpenCurrentBlockDocument(); }
