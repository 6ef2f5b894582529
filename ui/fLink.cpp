/*
 * Builds the link editor. A server group holds an editable name list and a tag field, and a
 * variable group holds an editable name list. Between them, a square button's arrow shows the
 * direction. The direction lives in Picture: SetDirectionPicture stores it and redraws the arrow,
 * and a click on the button flips it between PicToVar and PicToOPC. OK accepts and Отмена rejects,
 * and the fields are read after the dialog returns.
 */
#include "fLink.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "uFormKit.h"

TFormLink *FormLink = nullptr;

namespace {

// An editable combo box that never adds typed text to its own list (NoInsert) and starts with the
// given text in its edit field.
QComboBox *NameBox(const char *Text, QWidget *Parent)
{
    auto *box = new QComboBox(Parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setEditText(QString::fromUtf8(Text));
    return box;
}

} // namespace

TFormLink::TFormLink(QWidget *Parent) : QDialog(Parent)
{
    PrepareForm(this, "FormLink", "Связь", 466, 145, fsOnTop | fsFixedSize);
    auto *grid = new QGridLayout(this);

    GroupBox1 = new QGroupBox(" Сервер ", this);
    auto *server = new QGridLayout(GroupBox1);
    Label1 = new QLabel("Имя", GroupBox1);
    ComboBox1 = NameBox("server", GroupBox1);
    Label2 = new QLabel("Тэг", GroupBox1);
    Edit2 = new QLineEdit("Tag1", GroupBox1);
    server->addWidget(Label1, 0, 0);
    server->addWidget(ComboBox1, 0, 1);
    server->addWidget(Label2, 1, 0);
    server->addWidget(Edit2, 1, 1);

    GroupBox2 = new QGroupBox(" Переменная ", this);
    auto *variable = new QGridLayout(GroupBox2);
    Label3 = new QLabel("Имя", GroupBox2);
    ComboBox2 = NameBox("a", GroupBox2);
    variable->addWidget(Label3, 0, 0);
    variable->addWidget(ComboBox2, 0, 1);

    BitBtn1 = new QPushButton(this);
    BitBtn1->setFixedSize(32, 32);
    // Must follow the creation of BitBtn1, because it sets that button's icon; it also sets
    // Picture to the starting direction.
    SetDirectionPicture(PicToVar);
    BitBtn2 = new QPushButton("OK", this);
    BitBtn2->setDefault(true);
    BitBtn3 = new QPushButton("Отмена", this);

    grid->addWidget(GroupBox1, 0, 0, 1, 2);
    grid->addWidget(BitBtn1, 0, 2);
    grid->addWidget(GroupBox2, 0, 3, 1, 2);
    grid->addWidget(BitBtn2, 1, 3);
    grid->addWidget(BitBtn3, 1, 4);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

TFormLink::~TFormLink()
{
    if (FormLink == this)
        FormLink = nullptr;
}

void TFormLink::SetDirectionPicture(int Index)
{
    Picture = Index;
    // The server stands on the left, the variable on the right.
    BitBtn1->setIcon(style()->standardIcon(Index == PicToVar ? QStyle::SP_ArrowRight : QStyle::SP_ArrowLeft));
}

// PicToVar becomes PicToOPC, and any other value becomes PicToVar.
void TFormLink::BitBtn1Click() { SetDirectionPicture(Picture == PicToVar ? PicToOPC : PicToVar); }

void TFormLink::BitBtn2Click() { accept(); }
