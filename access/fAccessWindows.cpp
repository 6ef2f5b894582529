#include "fAccessWindows.h"

#include <QAction>
#include <QMenu>

#include "fChangePassword.h"
#include "fMain.h"
#include "fTempBlocked.h"
#include "fUserAuth.h"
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
    // The administration panel is made here, owned by Owner; it then owns the
    // temporary-block and role deletion dialogs.
    if (!FormTempBlock) {
        FormTempBlock = new TFormTempBlock(Owner);
        MadeTempBlock = true;
    }
    // The user editor is made here, owned by Owner.
    if (!FormChangePswd) {
        FormChangePswd = new TFormChangePswd(Owner);
        MadeChangePswd = true;
    }
}

TAccessWindowsQt::~TAccessWindowsQt()
{
    Free(FormAuth, MadeAuth);
    Free(FormTempBlock, MadeTempBlock);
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
    // The administration panel is shown here and waited for; until it exists
    // an administrator who logs in is logged out again at once.
}

void InstallAccessWindows()
{
    SetAccessWindowsMaker([](TUserBase &Base) { return std::make_unique<TAccessWindowsQt>(Base, FormMain); });
}
