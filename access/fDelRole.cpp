/*
 * Deletes one ordinary role through a modal dialog. ShowFor keeps the role index and calls
 * Prepare. Prepare refuses a missing or non-ordinary role; otherwise it fills the combo box with
 * the other ordinary roles and picks the default choice. ButtonApplyClick then deletes the role
 * through the user base, passing either 0, so that the accounts go with it, or the ID of the role
 * chosen for them.
 */
#include "fDelRole.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "fAccessKit.h"
#include "uAppAuth.h"
#include "uDialogs.h"
#include "uFormKit.h"

// Cleared by the destructor when it points at the dialog being destroyed.
TFormDelRole *FormDelRole = nullptr;

namespace {

// A panel of its own for a radio button and what stands beside it.
QWidget *RadioPanel(QVBoxLayout *Column, QRadioButton *&Button, const char *Caption, QWidget *Beside = nullptr)
{
    // The panel owns the button and the widget beside it; Button is handed back to the caller
    // through the reference.
    auto *panel = new QWidget;
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    Button = new QRadioButton(QString::fromUtf8(Caption), panel);
    row->addWidget(Button);
    if (Beside)
        row->addWidget(Beside);
    row->addStretch(1);
    Column->addWidget(panel);
    return panel;
}

} // namespace

TFormDelRole::TFormDelRole(QWidget *Parent) : QDialog(Parent)
{
    PrepareForm(this, "FormDelRole", "Удаление роли", 335, 175, fsOnTop | fsNoBorderIcons);
    auto *column = new QVBoxLayout(this);
    LabelInfo = PlainLabel("При удалении роли выполнить следующую операцию для пользователей с удаляемой ролью:");
    LabelInfo->setWordWrap(true);
    column->addWidget(LabelInfo);
    PanelDelUser = RadioPanel(column, RBDelUser, "Удалить пользователей");
    RBDelUser->setChecked(true);
    CBChangeRole = new QComboBox;
    CBChangeRole->setFixedWidth(148);
    PanelChangeRole = RadioPanel(column, RBChangeRole, "Установить новую роль", CBChangeRole);
    column->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonApply = AddDialogButton(buttons, "Применить");
    ButtonCancel = AddDialogButton(buttons, "Отмена");
    column->addLayout(buttons);
    // The two panels do not keep their buttons apart: one group across them does.
    auto *choices = new QButtonGroup(this);
    choices->addButton(RBDelUser);
    choices->addButton(RBChangeRole);
    connect(RBDelUser, &QRadioButton::clicked, this, [this] { RBDelUserClick(); });
    connect(RBChangeRole, &QRadioButton::clicked, this, [this] { RBChangeRoleClick(); });
    connect(ButtonApply, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonApplyClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormDelRole::~TFormDelRole()
{
    if (FormDelRole == this)
        FormDelRole = nullptr;
}

void TFormDelRole::ShowFor(int32_t Index)
{
    FRoleIndex = Index;
    if (Prepare())
        Dialogs().ShowModal(*this);
}

bool TFormDelRole::Prepare()
{
    const TRole *role = UserBase ? UserBase->RoleAt(FRoleIndex) : nullptr;
    if (!role || !role->IsUser())
        return false;
    // Refilled on each showing, since roles may have been added or deleted since the last one.
    CBChangeRole->clear();
    int ordinary = 0;
    // The count includes the role being deleted, so a count of 1 means there is no other ordinary
    // role to move accounts to. For example, with ordinary roles B and C and B being deleted, the
    // count is 2, the list holds C alone and moving to C is the default. With B alone, the list is
    // empty and only deleting stays enabled.
    for (int32_t i = 0; i < UserBase->RoleCount(); ++i) {
        const TRole *other = UserBase->RoleAt(i);
        if (!other->IsUser())
            continue;
        ++ordinary;
        if (i != FRoleIndex)
            CBChangeRole->addItem(QString::fromStdString(other->Tag()), other->ID());
    }
    const bool onlyOne = ordinary == 1;
    if (!onlyOne)
        CBChangeRole->setCurrentIndex(0);
    (onlyOne ? RBDelUser : RBChangeRole)->setChecked(true);
    RBChangeRole->setEnabled(!onlyOne);
    CBChangeRole->setEnabled(!onlyOne);
    const QString tag = QString::fromStdString(role->Tag());
    setWindowTitle(QString("Удаление роли \"%1\"").arg(tag));
    RBDelUser->setText(QString("Удалить пользователей с ролью \"%1\"").arg(tag));
    return true;
}

// The button group keeps the choices exclusive; a click only confirms it.
void TFormDelRole::RBDelUserClick() { RBChangeRole->setChecked(false); }

void TFormDelRole::RBChangeRoleClick() { RBDelUser->setChecked(false); }

void TFormDelRole::ButtonApplyClick()
{
    // Accounts are deleted only when deleting them is the checked choice.
    uint32_t newRole = 0;
    if (RBChangeRole->isChecked()) {
        if (CBChangeRole->currentIndex() < 0) {
            Dialogs().ShowMessage("Не выбрана новая роль для пользователей!");
            return;
        }
        // The ID stored with the item in Prepare, so the choice does not depend on where the role
        // sits in the list.
        newRole = CBChangeRole->currentData().toUInt();
    } else if (!RBDelUser->isChecked()) {
        return;
    }
    // On refusal the dialog stays open for another choice; without a user base it closes without
    // deleting anything.
    if (UserBase && !UserBase->DeleteRoleAtMovingTo(FRoleIndex, newRole)) {
        Dialogs().ShowMessage("Роль не удалена: выбранной новой роли больше нет.");
        return;
    }
    TellIfRolesNotSaved();
    accept();
}
