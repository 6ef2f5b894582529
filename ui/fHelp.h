#pragma once
// The about window: the product's logo, names, version and description.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFormHelp : public QDialog {
    Q_OBJECT
public:
    explicit TFormHelp(QWidget *Parent = nullptr);
    ~TFormHelp() override;

    void FormCreate();
    void BitBtn1Click();

    QLabel *Image1, *Label1, *Label2, *Label3;
    QPlainTextEdit *Memo1;
    QPushButton *BitBtn1;
};

extern TFormHelp *FormHelp;
