#pragma once
// What the access-control windows share: their fonts and text colours, the
// dialogs without title-bar buttons, and the moments of the user database
// (day counts) in the toolkit's date-time pickers.
#include <QDateTime>

#include <string>

#include "uCanvas.h"
#include "uUserBaseTypes.h"

class QBoxLayout;
class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;

// The 16-pixel font of the rows, edits and buttons.
void SetPixelFont(QWidget *Widget, int Pixels = 16);
// A 120 × 34 button of the dialogs' bottom rows, added to Row; Enter in an
// edit does not press it.
QPushButton *AddDialogButton(QBoxLayout *Row, const char *Caption);
// Text colour 0x00BBGGRR; clDefault gives the toolkit's own.
void SetTextColor(QWidget *Widget, TColor Color);
// The password edits of the dialog show "*" for every character typed.
void ShowStarsForPasswords(QDialog *Form);
// Empties a password edit with no undo history left, so that no later user
// of the window can take the password back with Ctrl+Z; what the clipboard or
// the selection holds of it goes too.
void ClearPasswordEdit(QLineEdit *Edit);

// The account logged in is the way into the administration panel: the panel
// neither deletes nor blocks it nor gives it a role without the panel.
bool IsLoggedInAccount(int32_t Index);
extern const char *const OwnAccountNotDeleted;
extern const char *const OwnAccountNotBlocked;
extern const char *const OwnAccountKeepsAdminRole;
// Nor an end of validity that has passed or passes within a day: the next
// login would find the account expired. True when the choice, for the account
// at Index, of using the expiry Expiry would do that.
bool ExpiryShutsOutLoggedInAccount(int32_t Index, bool UseExpiry, TDateTime Expiry);
extern const char *const OwnAccountExpiresTooSoon;

// Nor a password lifetime that ends the logged-in account's password within a
// day: the refusal's text when the lifetime ValiditySec (0 for none) would do
// that, else an empty one. It names the way out where there is one: a new
// password of his own, set first from his row, makes room for any lifetime
// longer than a day.
std::string OwnPasswordLifetimeRefusal(int64_t ValiditySec);

// A role change that the role files will not keep, since they failed their
// check and are never written over, is said to the administrator.
void TellIfRolesNotSaved();

QDateTime DateTimeToQ(TDateTime Value);
TDateTime QToDateTime(const QDateTime &Value);
