#pragma once
// The background-colour window: picks the diagram background colour, which
// takes effect at once; its OK and Cancel only close it with their result.
#include <QDialog>

#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class TColorPanel;

class TFormVid : public QDialog {
    Q_OBJECT
public:
    explicit TFormVid(QWidget *Parent = nullptr);
    ~TFormVid() override;

    void Panel1Click();

    QGroupBox *GroupBox1;
    TColorPanel *Panel1;
    QLabel *Label1;
    QPushButton *BitBtn1, *BitBtn2;
    int32_t ColorDialog1 = 0; // where the colour dialog starts: the last choice
};

extern TFormVid *FormVid;

// Sets the diagram background colour at once and redraws the current diagram.
void ApplyBackgroundColor(int32_t Color);
