/*
 * Builds the variable editor as a grid of label and field rows, with the buttons on a row of their
 * own below. OK checks the name first: it must not be taken while adding, must not start with a
 * digit and must not be empty. Then the start value must parse as a number, and only after that is
 * the dialog accepted. ShowType and ChosenType map between a stored type code and an index of the
 * type list.
 */
#include "fVar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "uDialogs.h"
#include "uFormKit.h"
#include "uKDSCore.h"
#include "uTextHelpers.h"

TFormVar *FormVar = nullptr;
bool VarAdding = false;

TFormVar::TFormVar(QWidget *Parent) : QDialog(Parent)
{
    PrepareForm(this, "FormVar", "Свойства переменной", 312, 188, fsOnTop | fsFixedSize);
    auto *grid = new QGridLayout(this);
    Label1 = new QLabel("Имя", this);
    Edit1 = new QLineEdit("a", this);
    Label2 = new QLabel("Начальное значение", this);
    Edit2 = new QLineEdit("0", this);
    Label3 = new QLabel("Комментарий", this);
    Edit3 = new QLineEdit("Переменная", this);
    Label4 = new QLabel("Тип", this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems({"Real (аналоговая)", "Integer (целочисленная)", "Boolean (логическая)",
                         "String (строковая)", "DateTime (дата-время)"});
    ComboBox1->setCurrentIndex(0);
    // The longest type need not widen the field past the labels' room.
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBox1->setMinimumContentsLength(12);
    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton("Отмена", this);
    int row = 0;
    // Each field spans columns 1 and 2, which leaves column 0 to the labels; after the loop row is
    // 4, the row the buttons take.
    for (auto [label, field] : {std::pair<QLabel *, QWidget *>{Label1, Edit1}, {Label2, Edit2}, {Label4, ComboBox1},
                                {Label3, Edit3}}) {
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row++, 1, 1, 2);
    }
    // The buttons in a row of their own, so that the labels keep their width.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, row, 0, 1, 3);
    // Only OK is guarded. An error raised by TextToFloat in BitBtn1Click is shown by Guarded
    // before accept() is reached, so the editor stays open.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

TFormVar::~TFormVar()
{
    if (FormVar == this)
        FormVar = nullptr;
}

void TFormVar::BitBtn1Click()
{
    const std::string name = S(Edit1->text());
    if (VarAdding && VariableExists(name)) {
        Dialogs().ShowRetryError("Переменная с таким именем уже существует!");
        return;
    }
    // The empty() guard keeps name[0] off an empty string; the empty name is reported just below.
    if (!name.empty() && IsDecimalDigit(name[0])) {
        Dialogs().ShowRetryError("Переменная не должна начинаться с цифры!");
        return;
    }
    // A name nothing could refer to.
    if (name.empty()) {
        Dialogs().ShowRetryError("Не указано имя переменной!");
        return;
    }
    // A value that is no number raises here, while the editor is still open,
    // so the caller never writes half an item.
    TextToFloat(S(Edit2->text()));
    accept();
}

void TFormVar::BitBtn2Click() { reject(); }

void TFormVar::ShowType(int32_t VarType)
{
    // With the five types listed, a code such as 7 or -1 selects index 0.
    ComboBox1->setCurrentIndex(VarType >= 0 && VarType < ComboBox1->count() ? VarType : 0);
}

// currentIndex gives -1 when nothing is selected; max turns that into 0, the first type.
int32_t TFormVar::ChosenType() const { return std::max(ComboBox1->currentIndex(), 0); }
