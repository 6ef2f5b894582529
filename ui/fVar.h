#pragma once
// The variable editor: name, start value, comment and type of one project
// variable. The settings dialog fills it, shows it and reads it back; the
// editor itself only checks the name and the value.
#include <QDialog>

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFormVar : public QDialog {
    Q_OBJECT
public:
    explicit TFormVar(QWidget *Parent = nullptr);
    ~TFormVar() override;

    // OK: closes with OK only when the name and the value are acceptable.
    void BitBtn1Click();
    void BitBtn2Click();

    // The type list shows a variable's type; a code the list does not offer
    // (from a file) is shown as the first type, and so kept on OK.
    void ShowType(int32_t VarType);
    // The type chosen: an item of the list, never none.
    int32_t ChosenType() const;

    QLabel *Label1, *Label2, *Label3, *Label4;
    QLineEdit *Edit1, *Edit2, *Edit3;
    QComboBox *ComboBox1;
    QPushButton *BitBtn1, *BitBtn2;
};

extern TFormVar *FormVar;
// Set by the settings dialog: true while adding a variable, when a name that
// is already taken is refused; false while editing one.
extern bool VarAdding;
