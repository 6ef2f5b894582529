/*
 * A modal dialog for one OPC server entry: alias, full address, IP, port, protocol and polling
 * period in milliseconds. The constructor builds and lays out every control, and the dialog is
 * then reused. OK runs the number check before accepting. Choosing a protocol switches the IP and
 * port fields on or off.
 */
#include "fServer.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "uDialogs.h"
#include "uFormKit.h"
#include "uRadioGroup.h"
#include "uTextHelpers.h"

// The shared dialog instance; the destructor resets it to null.
TFormServer *FormServer = nullptr;

namespace {

// The pattern also accepts an empty text, so a field can still be empty when OK is pressed.
QLineEdit *DigitsEdit(const char *Text, QWidget *Parent)
{
    auto *edit = new QLineEdit(QString::fromUtf8(Text), Parent);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    return edit;
}

} // namespace

TFormServer::TFormServer(QWidget *Parent) : QDialog(Parent)
{
    PrepareForm(this, "FormServer", "Сервер", 518, 149, fsOnTop | fsFixedSize);
    auto *grid = new QGridLayout(this);
    Label1 = new QLabel("Псевдоним", this);
    Edit1 = new QLineEdit("server", this);
    Label2 = new QLabel("Полный адрес", this);
    Edit2 = new QLineEdit("Server.OPC.1", this);
    Label3 = new QLabel("IP", this);
    Edit3 = new QLineEdit("192.168.0.1", this);
    Label4 = new QLabel("Порт", this);
    Edit4 = DigitsEdit("88", this);
    Label5 = new QLabel("Протокол", this);
    RadioGroupProtocol = new TRadioGroup({"OPC DA", "OPC UA"}, 2, this);
    Label7 = new QLabel("Период опроса", this);
    Edit5 = DigitsEdit("500", this);
    Label8 = new QLabel("мс", this);
    Label6 = new QLabel("OPC DA", this);
    Label6->hide();
    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton("Отмена", this);

    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Label5, 0, 2);
    grid->addWidget(RadioGroupProtocol, 0, 3, 1, 3);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Edit2, 1, 1, 1, 5);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(Edit3, 2, 1);
    grid->addWidget(Label4, 2, 2);
    grid->addWidget(Edit4, 2, 3);
    grid->addWidget(Label7, 3, 0);
    grid->addWidget(Edit5, 3, 1);
    grid->addWidget(Label8, 3, 2);
    grid->addWidget(BitBtn1, 3, 4);
    grid->addWidget(BitBtn2, 3, 5);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);

    RadioGroupProtocol->OnClick = [this] { RadioGroupProtocolClick(); };
    RadioGroupProtocol->SetItemIndex(0);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
    // Cancel closes the dialog at once, without the number checks that OK runs.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormServer::~TFormServer()
{
    // The global is cleared only when it points to this dialog, so destroying any other instance
    // leaves it untouched.
    if (FormServer == this)
        FormServer = nullptr;
}

void TFormServer::BitBtn1Click()
{
    // The numbers raise here, while the editor is open, so the caller never
    // writes half an entry.
    TextToInt(S(Edit4->text()));
    // The converted values are discarded; the call matters only for whether it raises.
    TextToInt(S(Edit5->text()));
    accept();
}

void TFormServer::RadioGroupProtocolClick() { UpdateProtocolFields(); }

void TFormServer::UpdateProtocolFields()
{
    // Index 1 (OPC UA) disables IP and port, index 0 enables them, and any other index leaves them
    // as they are.
    switch (RadioGroupProtocol->ItemIndex()) {
    case 0:
        Edit3->setEnabled(true);
        Edit4->setEnabled(true);
        break;
    case 1:
        Edit3->setEnabled(false);
        Edit4->setEnabled(false);
        break;
    default:
        break;
    }
}
