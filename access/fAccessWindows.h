#pragma once
// The access-control windows of a user base: the login dialog with the user
// menu, the administration panel with the temporary-block and role deletion
// dialogs it owns, the user editor and the password dialog, made when the user
// base is created and freed with it.
#include <memory>

#include "uUserBase.h"

class QWidget;

class TAccessWindowsQt : public TAccessWindows {
public:
    // Makes each window whose global is still empty, owned by Owner.
    TAccessWindowsQt(TUserBase &Base, QWidget *Owner);
    // Frees the windows it made, emptying their globals.
    ~TAccessWindowsQt() override;

    void ShowLogin(TFormAuthMode Mode) override;
    void PopupUserMenu(int X, int Y) override;
    bool ShowChangePassword(int32_t Index, TFormChngPswdMode Mode) override;
    void ShowAdminPanel() override;

private:
    void BindUserMenu(TUserBase &Base);

    bool MadeAuth = false, MadeAdminPanel = false, MadeTempBlock = false, MadeDelRole = false, MadeUserEdit = false,
         MadeChangePswd = false;
};

// Every user base made from now on gets these windows, owned by the main window.
void InstallAccessWindows();
