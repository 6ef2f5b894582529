/*
 * Builds and frees the access-control windows that live in global pointers. A window is made only
 * when its global is still empty, so a set made while another one exists reuses those windows and
 * does not replace them; the Made flags record which windows this set owns. The temporary-block
 * and role-deletion dialogs take the administration panel as their parent, so the panel is made
 * before them. The Show methods forward to whichever window exists and do nothing when its global
 * is empty.
 */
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

// Makes a window whose global is still empty; true when this set made it.
template <class T>
bool Make(T *&Global, QWidget *Owner)
{
    // A window made earlier is left to the set that made it; the false result keeps this set from
    // ever freeing it.
    if (Global)
        return false;
    Global = new T(Owner);
    return true;
}

// Frees a window this set made and empties its global.
template <class T>
void Free(T *&Global, bool Made)
{
    // Only the set that made a window deletes it, so a window shared with an earlier set outlives
    // this one.
    if (!Made)
        return;
    delete Global;
    Global = nullptr;
}

} // namespace

TAccessWindowsQt::TAccessWindowsQt(TUserBase &Base, QWidget *Owner)
{
    MadeAuth = Make(FormAuth, Owner);
    // The menu is bound only by the set that made the login dialog; binding it again on an
    // existing dialog would connect each item twice and run its handler twice per click.
    if (MadeAuth)
        BindUserMenu(Base);
    MadeAdminPanel = Make(FormAdminPanel, Owner);
    // Parented to the panel, which exists here whether this set made it or found it.
    MadeTempBlock = Make(FormTempBlock, FormAdminPanel);
    MadeDelRole = Make(FormDelRole, FormAdminPanel);
    MadeUserEdit = Make(FormAddEditUser, Owner);
    MadeChangePswd = Make(FormChangePswd, Owner);
}

TAccessWindowsQt::~TAccessWindowsQt()
{
    // The two dialogs parented to the panel are deleted before the panel, so each delete reaches a
    // live object and not one the panel's own teardown has already removed.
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
        // The connection lives as long as the menu item; Base is reached through a reference, so
        // the user base must outlive the login dialog's menu.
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
    // False when there is no password dialog or when it is closed without being accepted.
    return FormChangePswd && FormChangePswd->ShowFor(Index, Mode) == QDialog::Accepted;
}

void TAccessWindowsQt::ShowAdminPanel()
{
    if (FormAdminPanel)
        FormAdminPanel->ShowPanel();
}

void InstallAccessWindows()
{
    // Each new user base gets its own set, parented to whatever FormMain holds at that moment.
    SetAccessWindowsMaker([](TUserBase &Base) { return std::make_unique<TAccessWindowsQt>(Base, FormMain); });
}
