/*
 * Builds the background-colour window around one colour panel, with a label beside it. A click on
 * the panel opens the colour dialog, starting from ColorDialog1. A confirmed choice is stored in
 * ColorFon and the diagram is redrawn, and then the panel and the label are updated from ColorFon.
 */
#include "fVid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "fMain.h"
#include "uDialogs.h"
#include "uFormKit.h"
#include "uKDSCore.h"

TFormVid *FormVid = nullptr;

namespace {
constexpr int32_t Olive = 0x008080;
} // namespace

void ApplyBackgroundColor(int32_t Color)
{
    ColorFon = Color;
    RepaintCurrentDiagram();
}

TFormVid::TFormVid(QWidget *Parent) : QDialog(Parent)
{
    PrepareForm(this, "FormVid", "Настройки внешнего вида", 342, 139, fsOnTop | fsFixedSize);
    auto *grid = new QGridLayout(this);
    GroupBox1 = new QGroupBox(" Настройки основного окна ", this);
    auto *group = new QGridLayout(GroupBox1);
    Panel1 = new TColorPanel("Цвет фона", Olive, GroupBox1);
    Label1 = new QLabel("0000", GroupBox1);
    group->addWidget(Panel1, 0, 0);
    group->addWidget(Label1, 0, 1);
    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton("Отмена", this);
    grid->addWidget(GroupBox1, 0, 0, 1, 3);
    grid->addWidget(BitBtn1, 1, 1);
    grid->addWidget(BitBtn2, 1, 2);
    grid->setColumnStretch(0, 1);
    connect(Panel1, &QPushButton::clicked, this, [this] { Guarded([this] { Panel1Click(); }); });
    // Cancel leaves a colour already applied by Panel1Click in place.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormVid::~TFormVid()
{
    if (FormVid == this)
        FormVid = nullptr;
}

void TFormVid::Panel1Click()
{
    // ColorDialog1 is changed only on a confirmed choice; on cancel the colour, panel and label
    // all stay as they were.
    if (!Dialogs().ChooseColor(ColorDialog1))
        return;
    ApplyBackgroundColor(ColorDialog1);
    // The panel and the label read ColorFon back, so they show the value that was applied.
    Panel1->SetColor(ColorFon);
    Label1->setText(Q(IntText(ColorFon)));
}
