#pragma once
// The output window: shows the values of the variables an output block
// names; "Далее" goes on and stores nothing, even when the text was edited.
#include <string>
#include <vector>

#include "uRunWindow.h"

class QPlainTextEdit;

class TFormOutput : public TRunWindowBase {
    Q_OBJECT
public:
    explicit TFormOutput(QWidget *Parent = nullptr);

    void BitBtn1Click();
    void Label1Click();

    void SetLines(const std::vector<std::string> &Lines);

    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    TLinkLabel *Label1 = nullptr;
};

extern TFormOutput *FormOutput;

// The lines of a memo, one text each.
std::vector<std::string> MemoLines(const QPlainTextEdit &Memo);
// Puts the lines in a memo, shown from the first character.
void SetMemoLines(QPlainTextEdit &Memo, const std::vector<std::string> &Lines);
