#include "fAccessWindows.h"

#include <QAction>
#include <QMenu>

#include "fAdminPanel.h"
#include "fChangePassword.h"
#include "fDelRole.h"
#include "fMain.h"
#include "fTempBlocked.h"
#include "fUserAuth.h"
#include "fUserEdit.h"
#include "uDialogs.h"

namespace {

// Frees a window this set made and empties its global.
template <class T>
void Free(T *&Global, bool Made)
{
    if (!Made)
        return;
    delete Global;
    Global = nullptr;
}

} // namespace

TAccessWindowsQt::TAccessWindowsQt(TUserBase &Base, QWidget *Owner)
{
    if (!FormAuth) {
        FormAuth = new TFormAuth(Owner);
        MadeAuth = true;
        BindUserMenu(Base);
    }
    if (!FormAdminPanel) {
        FormAdminPanel = new TFormAdminPanel(Owner);
        MadeAdminPanel = true;
    }
    if (!FormTempBlock) {
        FormTempBlock = new TFormTempBlock(FormAdminPanel);
        MadeTempBlock = true;
    }
    if (!FormDelRole) {
        FormDelRole = new TFormDelRole(FormAdminPanel);
        MadeDelRole = true;
    }
    if (!FormAddEditUser) {
        FormAddEditUser = new TFormAddEditUser(Owner);
        MadeUserEdit = true;
    }
    if (!FormChangePswd) {
        FormChangePswd = new TFormChangePswd(Owner);
        MadeChangePswd = true;
    }
}

TAccessWindowsQt::~TAccessWindowsQt()
{
    Free(FormAuth, MadeAuth);
    Free(FormTempBlock, MadeTempBlock);
    Free(FormDelRole, MadeDelRole);
    Free(FormAdminPanel, MadeAdminPanel);
    Free(FormAddEditUser, MadeUserEdit);
    Free(FormChangePswd, MadeChangePswd);
}

void TAccessWindowsQt::BindUserMenu(TUserBase &Base)
{
    auto bind = [](QAction *Item, void (TUserBase::*Handler)(), TUserBase &B) {
        QObject::connect(Item, &QAction::triggered, Item, [&B, Handler] { Guarded([&B, Handler] { (B.*Handler)(); }); });
    };
    bind(FormAuth->MenuItemChange, &TUserBase::OnMenuChangeUser, Base);
    bind(FormAuth->MenuItemPswdReset, &TUserBase::OnMenuChangePassword, Base);
    bind(FormAuth->MenuItemLogout, &TUserBase::OnMenuLogout, Base);
}

void TAccessWindowsQt::ShowLogin(TFormAuthMode Mode)
{
    if (FormAuth)
        FormAuth->ShowMode(Mode);
}

void TAccessWindowsQt::PopupUserMenu(int X, int Y)
{
    if (FormAuth)
        FormAuth->PopupAuth->exec(QPoint(X, Y));
}

bool TAccessWindowsQt::ShowChangePassword(int32_t Index, TFormChngPswdMode Mode)
{
    return FormChangePswd && FormChangePswd->ShowFor(Index, Mode) == QDialog::Accepted;
}

void TAccessWindowsQt::ShowAdminPanel()
{
    if (FormAdminPanel)
        FormAdminPanel->ShowPanel();
}

void InstallAccessWindows()
{
    SetAccessWindowsMaker([](TUserBase &Base) { return std::make_unique<TAccessWindowsQt>(Base, FormMain); });
}
