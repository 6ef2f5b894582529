#pragma once
// The link editor: a server name with a tag address, a variable name, and the
// direction between them shown as a picture on the button between the two.
#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFormLink : public QDialog {
    Q_OBJECT
public:
    explicit TFormLink(QWidget *Parent = nullptr);
    ~TFormLink() override;

    // Pictures of the direction button.
    static constexpr int PicToVar = 0; // tag to variable
    static constexpr int PicToOPC = 1; // variable to tag

    // Toggles the direction.
    void BitBtn1Click();
    void BitBtn2Click();
    int DirectionPicture() const { return Picture; }
    void SetDirectionPicture(int Index);

    QGroupBox *GroupBox1, *GroupBox2;
    QLabel *Label1, *Label2, *Label3;
    QComboBox *ComboBox1; // server name: a list to pick from, any text may be typed
    QLineEdit *Edit2;     // tag address
    QComboBox *ComboBox2; // variable name
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3;

private:
    int Picture = PicToVar;
};

extern TFormLink *FormLink;
