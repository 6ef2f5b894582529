/*
 * Blocks one account until a moment set in a date-time picker. ShowFor checks the index, keeps it,
 * shows the login and puts the policy's block duration from now in the picker. ButtonApplyClick
 * writes the picker's value into that account and saves the accounts.
 */
#include "fTempBlocked.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "fAccessKit.h"
#include "fDTPicker.h"
#include "uAppAuth.h"
#include "uDialogs.h"
#include "uFormKit.h"

TFormTempBlock *FormTempBlock = nullptr;

TFormTempBlock::TFormTempBlock(QWidget *Parent) : QDialog(Parent)
{
    PrepareForm(this, "FormTempBlock", "Временная блокировка", 256, 130, fsOnTop | fsFixedSize | fsNoBorderIcons);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    LabelLogin = PlainLabel({}, this);
    LabelLogin->setAlignment(Qt::AlignCenter);
    LabelTempBlock = PlainLabel("Срок действия временной блокировки", this);
    LabelTempBlock->setWordWrap(true);
    LabelTempBlock->setAlignment(Qt::AlignCenter);
    DTPickerTempBlock = new TDTPicker(this);
    DTPickerTempBlock->setSpecialValueText(" "); // blank until the first showing
    column->addWidget(LabelLogin);
    column->addWidget(LabelTempBlock);
    column->addWidget(DTPickerTempBlock, 0, Qt::AlignHCenter);
    auto *buttons = new QHBoxLayout;
    ButtonApply = AddDialogButton(buttons, "Применить");
    ButtonCancel = AddDialogButton(buttons, "Отмена");
    column->addLayout(buttons);
    connect(ButtonApply, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonApplyClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormTempBlock::~TFormTempBlock()
{
    if (FormTempBlock == this)
        FormTempBlock = nullptr;
}

void TFormTempBlock::ShowFor(int32_t Index)
{
    // An index outside the list shows no dialog and leaves the kept index as it was.
    const TUser *user = UserBase ? UserBase->UserAt(Index) : nullptr;
    if (!user)
        return;
    FUserIndex = Index;
    LabelLogin->setText(QString::fromStdString(user->GetLogin()));
    // For example, a policy duration of 3600 seconds puts the picker one hour past the moment of
    // showing.
    DTPickerTempBlock->SetValue(NowPlusSeconds(UserBase->Policy().TempBlockSec()));
    // Reset so that an Accepted left from an earlier showing does not carry over to a closing
    // without Apply.
    setResult(QDialog::Rejected);
    Dialogs().ShowModal(*this);
}

void TFormTempBlock::ButtonApplyClick()
{
    if (TUser *user = UserBase ? UserBase->UserAt(FUserIndex) : nullptr) {
        user->SetTempBlockUntil(DTPickerTempBlock->Value());
        // Not saved, the block still holds in this copy; the dialog stays for another try.
        if (!UserBase->WriteAccounts())
            return;
    }
    // Also reached when the user base or the account is gone, which closes the dialog without a
    // change.
    accept();
}
