#pragma once
// The input window: the operator reads and changes the values of the
// variables an input block names, then goes on with "Далее".
#include <vector>

#include "uCoreUI.h"
#include "uRunWindow.h"

class QTableWidget;

class TFormInput : public TRunWindowBase {
    Q_OBJECT
public:
    explicit TFormInput(QWidget *Parent = nullptr);

    void FormCreate();
    // Stores every changed row's value in its variable and resumes the run; a
    // value that is not one whole number is reported with its variable in an
    // error box, and nothing is stored.
    void BitBtn1Click();
    void Label1Click();

    // Rows under the headings: name, value, comment; names cannot be edited,
    // and each shows whole in its tool tip.
    void SetRows(const std::vector<TInputRow> &Rows);

    QTableWidget *StringGrid1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    TLinkLabel *Label1 = nullptr;

protected:
    void FocusFirstControl() override;

private:
    int HeadingWidth(int Column) const;
    void FitWidthToNames();
};

extern TFormInput *FormInput;
