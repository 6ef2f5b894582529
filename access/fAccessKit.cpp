#include "fAccessKit.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QPalette>

#include "uAppAuth.h"
#include "uDialogs.h"
#include "uQtCanvas.h"

const char *const OwnAccountNotDeleted = "Нельзя удалить учетную запись, под которой выполнен вход.";
const char *const OwnAccountNotBlocked = "Нельзя заблокировать учетную запись, под которой выполнен вход.";
const char *const OwnAccountKeepsAdminRole =
    "Нельзя лишить роли администратора учетную запись, под которой выполнен вход.";
const char *const OwnAccountExpiresTooSoon = "Нельзя установить учетной записи, под которой выполнен вход, срок "
                                             "действия, истекающий ранее чем через сутки.";

namespace {

const char *const OwnPasswordExpiresTooSoon =
    "Нельзя установить срок действия пароля, при котором пароль учетной записи, под которой выполнен вход, "
    "истекает ранее чем через сутки.";
const char *const NewOwnPasswordFirst = " Сначала смените свой пароль кнопкой \"Сброс пароля\" в строке своей "
                                        "учетной записи на странице \"Пользователи\".";
const char *const LifetimeOverADay = " Срок действия пароля должен превышать сутки.";

const char *const RolesNotSaved = "Изменение ролей не будет сохранено: файлы ролей в папке данных повреждены.";

// Time left to log in again and move an expiry that was set too early.
constexpr int64_t OwnExpiryMarginSec = 24 * 60 * 60;

} // namespace

void SetPixelFont(QWidget *Widget, int Pixels)
{
    QFont font = Widget->font();
    font.setPixelSize(Pixels);
    Widget->setFont(font);
}

QPushButton *AddDialogButton(QBoxLayout *Row, const char *Caption)
{
    auto *button = new QPushButton(QString::fromUtf8(Caption));
    button->setFixedSize(120, 34);
    button->setAutoDefault(false);
    SetPixelFont(button);
    Row->addWidget(button);
    return button;
}

void SetTextColor(QWidget *Widget, TColor Color)
{
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::WindowText, TextQColor(Color));
    Widget->setPalette(palette);
}

void ShowStarsForPasswords(QDialog *Form)
{
    Form->setStyleSheet(Form->styleSheet() + " QLineEdit { lineedit-password-character: 42; }");
}

void ClearPasswordEdit(QLineEdit *Edit)
{
    // What was copied of the password shown in plain text, or selected (the
    // X selection, pasted by a middle click), would be pasted by the next
    // user: it goes with the text.
    const QString Typed = Edit->text();
    QClipboard *Clipboard = QGuiApplication::clipboard();
    for (QClipboard::Mode Mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        const QString Held = Clipboard->text(Mode);
        if (!Held.isEmpty() && Typed.contains(Held))
            Clipboard->clear(Mode);
    }
    // clear() is an edit that Ctrl+Z undoes; setting the text drops the history.
    Edit->setText(QString());
}

bool IsLoggedInAccount(int32_t Index) { return UserBase && Index >= 0 && UserBase->CurUserIndex() == Index; }

bool ExpiryShutsOutLoggedInAccount(int32_t Index, bool UseExpiry, TDateTime Expiry)
{
    return UseExpiry && IsLoggedInAccount(Index) && Expiry < NowPlusSeconds(OwnExpiryMarginSec);
}

std::string OwnPasswordLifetimeRefusal(int64_t ValiditySec)
{
    const TUser *user = UserBase ? UserBase->CurrentUser() : nullptr;
    if (!user || ValiditySec <= 0)
        return {};
    // A lifetime of a day or less ends even a new password within the day,
    // whatever the age of the present one (set this second, or ahead of a
    // clock set back).
    if (ValiditySec <= OwnExpiryMarginSec)
        return std::string(OwnPasswordExpiresTooSoon) + LifetimeOverADay;
    // As the login judges it: whole seconds since the password was set.
    const int64_t age = DateTimeToUnixSec(Now()) - DateTimeToUnixSec(user->PasswordChanged());
    if (age + OwnExpiryMarginSec <= ValiditySec)
        return {};
    return std::string(OwnPasswordExpiresTooSoon) + NewOwnPasswordFirst;
}

void TellIfRolesNotSaved()
{
    if (UserBase && !UserBase->RoleModel().IntegrityOK())
        Dialogs().ShowMessage(RolesNotSaved);
}

QDateTime DateTimeToQ(TDateTime Value)
{
    const TDateTimeParts P = DecodeDateTime(Value);
    return QDateTime(QDate(P.Year, P.Month, P.Day), QTime(P.Hour, P.Minute, P.Second));
}

TDateTime QToDateTime(const QDateTime &Value)
{
    const QDate d = Value.date();
    const QTime t = Value.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}
