/*
 * Runs the login dialog in one of three modes: plain login, which offers the last login used;
 * change of user, titled to match; and administrator login, which disables the login edit. Each
 * press of the login button or Enter in an edit calls TryLogin, which asks the user base to check
 * the pair and shows the outcome on the information line. Only a valid result accepts the dialog.
 * An inactive account or an expired password opens the password dialog first and leaves this one
 * open for a new attempt. The form also holds the user menu, whose items answer only the left
 * button.
 */
#include "fUserAuth.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "fAccessKit.h"
#include "fChangePassword.h"
#include "uAppAuth.h"
#include "uDialogs.h"
#include "uFormKit.h"
#include "uTextHelpers.h"

TFormAuth *FormAuth = nullptr;

// What the dialog says when a password must be changed before the login:
// why, in a box and on the information line, and after the password dialog
// has saved a new password or was cancelled.
struct TPasswordChangeTexts {
    const char *Why, *Info, *Changed, *Unchanged;
};

namespace {

// A row of the dialog, Height pixels high.
QHBoxLayout *AddRow(QVBoxLayout *Column, int Height)
{
    // The row lives in a holder widget of fixed height, so each row keeps its height whatever the
    // window size; the caller fills the returned layout.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    auto *holder = new QWidget;
    holder->setFixedHeight(Height);
    holder->setLayout(row);
    Column->addWidget(holder);
    return row;
}

// A press or release of a button other than the left one on an item of
// Menu: the items answer the left button only. Elsewhere any button still
// closes the menu.
bool IsOtherButtonOnAnItem(const QMenu &Menu, const QEvent &Event)
{
    switch (Event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto &mouse = static_cast<const QMouseEvent &>(Event);
        // The position is in the menu's own coordinates, since the filter is installed on the menu
        // itself.
        return mouse.button() != Qt::LeftButton && Menu.actionAt(mouse.position().toPoint()) != nullptr;
    }
    default:
        return false;
    }
}

// Activation: the user is told to ask the administrator for the current password and, when the
// change is cancelled, to log in with it again.
const TPasswordChangeTexts ActivationTexts = {
    "Учетная запись неактивна.\nДля активации требуется сменить пароль.\n"
    "Обратитесь к администратору, чтобы узнать текущий пароль.",
    "Учетная запись неактивна. Для активации требуется сменить пароль.",
    "Учетная запись активирована. Выполните вход.",
    "Учетная запись не активирована.\nДля активации выполните вход с текущим паролем."};

// A password lifetime makes the user choose a new password; it shuts nobody
// out, not even the only administrator. Cancelled, the password stays expired.
const char *const PasswordExpired = "Истек срок действия пароля. Для входа требуется сменить пароль.";
// The same text serves the cancelled case, since the password is then still expired.
const TPasswordChangeTexts RenewalTexts = {PasswordExpired, PasswordExpired,
                                           "Пароль изменен. Выполните вход с новым паролем.", PasswordExpired};

} // namespace

TFormAuth::TFormAuth(QWidget *Parent) : QDialog(Parent)
{
    PrepareForm(this, "FormAuth", "Авторизоваться", 355, 151, fsOnTop | fsFixedSize);
    ShowStarsForPasswords(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(0);

    QHBoxLayout *loginRow = AddRow(column, 35);
    LabelLogin = PlainLabel("Логин");
    LabelLogin->setFixedWidth(100);
    EditLogin = new QLineEdit;
    loginRow->addWidget(LabelLogin);
    loginRow->addWidget(EditLogin);

    QHBoxLayout *passwordRow = AddRow(column, 35);
    LabelPassword = PlainLabel("Пароль");
    LabelPassword->setFixedWidth(100);
    EditPassword = new QLineEdit;
    EditPassword->setEchoMode(QLineEdit::Password);
    passwordRow->addWidget(LabelPassword);
    passwordRow->addWidget(EditPassword);

    QHBoxLayout *buttonRow = AddRow(column, 40);
    buttonRow->addStretch(1);
    ButtonApply = AddDialogButton(buttonRow, "Войти");
    ButtonCancel = AddDialogButton(buttonRow, "Отмена");

    LabelLoginInfo = PlainLabel();
    LabelLoginInfo->setAlignment(Qt::AlignCenter);
    LabelLoginInfo->setWordWrap(true);
    LabelLoginInfo->setMinimumHeight(35);
    column->addWidget(LabelLoginInfo, 1);
    // Red until the first showing, when FormShow replaces it with the prompt.
    ShowInfo("Вход не выполнен", clLoginFailed);

    for (QWidget *w : {static_cast<QWidget *>(LabelLogin), static_cast<QWidget *>(LabelPassword),
                       static_cast<QWidget *>(EditLogin), static_cast<QWidget *>(EditPassword)})
        SetPixelFont(w);
    // These filters catch Enter in both edits; the one on the menu catches other buttons on its
    // items.
    EditLogin->installEventFilter(this);
    EditPassword->installEventFilter(this);
    connect(ButtonApply, &QPushButton::clicked, this, [this] { Guarded([this] { TryLogin(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The user menu; the user base binds its items.
    PopupAuth = new QMenu(this);
    PopupAuth->setObjectName("PopupAuth");
    MenuItemChange = PopupAuth->addAction("Сменить пользователя");
    MenuItemPswdReset = PopupAuth->addAction("Изменить пароль");
    PopupAuth->addSeparator();
    MenuItemLogout = PopupAuth->addAction("Выйти");
    PopupAuth->installEventFilter(this);
}

TFormAuth::~TFormAuth()
{
    if (FormAuth == this)
        FormAuth = nullptr;
}

void TFormAuth::SetMode(TFormAuthMode AMode)
{
    FMode = AMode;
    setWindowTitle(AMode == TFormAuthMode::cfmChange ? "Сменить пользователя" : "Авторизоваться");
    EditLogin->setEnabled(AMode != TFormAuthMode::cfmLoginAdmin);
}

int TFormAuth::ShowMode(TFormAuthMode AMode)
{
    SetMode(AMode);
    FormShow();
    return Dialogs().ShowModal(*this);
}

void TFormAuth::FormShow()
{
    setResult(QDialog::Rejected);
    // Only plain login offers the last login; the other modes start with an empty login edit.
    const bool offerLast = FMode == TFormAuthMode::cfmLoginUser && UserBase;
    EditLogin->setText(offerLast ? QString::fromStdString(UserBase->LastUserLogin()) : QString());
    ClearPasswordEdit(EditPassword);
    ShowInfo("Введите логин и пароль пользователя", clDefault);
    // In administrator mode the login edit is disabled, so it gets no focus.
    if (EditLogin->isEnabled())
        EditLogin->setFocus();
}

void TFormAuth::ShowInfo(const std::string &Text, TColor Color)
{
    LabelLoginInfo->setText(QString::fromStdString(Text));
    SetTextColor(LabelLoginInfo, Color);
}

void TFormAuth::TryLogin()
{
    if (!UserBase)
        return;
    const std::string login = EditLogin->text().toStdString();
    const TCheckUserResult r = UserBase->Login(login, EditPassword->text().toStdString());
    // The account the login matched: the first, as for the login itself.
    const int32_t index = UserBase->IndexOfLogin(TrimControls(login));
    const TUser *user = UserBase->UserAt(index);
    switch (r) {
    case curLoginFail: ShowInfo("Неверное имя пользователя", clLoginFailed); break;
    case curPswdFail:
        // When no account matches the trimmed login, the count shown is 0.
        ShowInfo("Неверный пароль. Неудачных попыток - " + IntToText(user ? user->FailCount() : 0), clLoginFailed);
        break;
    case curAccExpired: ShowInfo("Истек срок действия учетной записи", clLoginFailed); break;
    case curBlocked: ShowInfo("Учетная запись заблокирована", clLoginFailed); break;
    case curTempBlocked:
        ShowInfo("Учетная запись временно заблокирована.\nВремя разблокировки: " +
                     DateTimeText(user ? user->TempBlockUntil() : 0),
                 clLoginFailed);
        break;
    case curActivationFail:
        ShowInfo("Истек срок активации учетной записи", clLoginFailed);
        Dialogs().ShowMessage("Учетная запись не была активирована в установленные сроки.\n"
                              "Обратитесь к администратору для сброса пароля.");
        break;
    // Both cases keep the dialog open; the user must try again after the password dialog.
    case curNotActive: ChangePasswordFirst(index, ActivationTexts); break;
    case curPswdExpired: ChangePasswordFirst(index, RenewalTexts); break;
    case curValid:
        ShowInfo("Вход выполнен", clLoginDone);
        // Only a valid check closes the dialog with OK; every other result leaves it open with the
        // reason shown.
        accept();
        break;
    }
}

// The new password is set in the password dialog, the current one asked and
// the policy applied; the user then logs in with it.
void TFormAuth::ChangePasswordFirst(int32_t Index, const TPasswordChangeTexts &Texts)
{
    Dialogs().ShowMessage(Texts.Why);
    ShowInfo(Texts.Info, clLoginFailed);
    // A missing password dialog counts as a cancelled change.
    const bool changed = FormChangePswd && FormChangePswd->ShowChange(Index) == QDialog::Accepted;
    // The dialog is not closed here: even after a saved change the user must log in with the new
    // password.
    ShowInfo(changed ? Texts.Changed : Texts.Unchanged, clLoginFailed);
}

bool TFormAuth::eventFilter(QObject *Watched, QEvent *Event)
{
    if ((Watched == EditLogin || Watched == EditPassword) && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        // Return and Enter try the login and are consumed, so no other handler of the edit or
        // dialog sees the key.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Guarded([this] { TryLogin(); });
            return true;
        }
    }
    // Swallowing a right or middle press on an item keeps it from triggering the item.
    if (Watched == PopupAuth && IsOtherButtonOnAnItem(*static_cast<QMenu *>(Watched), *Event))
        return true;
    return QDialog::eventFilter(Watched, Event);
}
