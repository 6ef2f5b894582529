/*
 * Tests the login dialog FormAuth and the login label that opens it. The fixture takes handlers
 * from Dialogs.Modals one per modal as it opens, nested modals included, and logs each showing in
 * Dialogs.Shown as "modal: title" or "message: text". A test fills that queue, then calls
 * ShowLogin, ShowChange or ShowMode directly or clicks the label. Attempt types into the open
 * dialog and presses Apply, while PickFromMenu arms a zero-delay timer so the item is chosen
 * inside the user menu's own loop, started by the next label click. Results are read from the info
 * label's text and colour and from the user base.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>

#include "AccessWindowsFixture.h"
#include "PlainText.h"

namespace {

// Reads the info label's text colour from its palette. Tests expect Red after a refusal, Green
// after a login, and the application's default while the dialog waits for input.
QColor InfoColour() { return FormAuth->LabelLoginInfo->palette().color(QPalette::WindowText); }
std::string InfoText() { return FormAuth->LabelLoginInfo->text().toStdString(); }
const QColor Red(255, 0, 0), Green(0, 128, 0);
const std::string PasswordExpired = "Истек срок действия пароля. Для входа требуется сменить пароль.";

class LoginDialogTest : public TAccessWindowsFixture {
protected:
    // One attempt in the login dialog as the user makes it.
    static void Attempt(const std::string &Login, const std::string &Password)
    {
        FormAuth->EditLogin->setText(QString::fromStdString(Login));
        FormAuth->EditPassword->setText(QString::fromStdString(Password));
        FormAuth->ButtonApply->click();
    }
    // Picks Item of the user menu once it is open.
    static void PickFromMenu(QAction *Item)
    {
        // The label click blocks in the menu's exec loop, so the choice has to come from a queued
        // timer; zero delay fires as soon as that loop runs.
        QTimer::singleShot(0, [Item] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // ASSERT inside the lambda returns only from the lambda, so a missing popup fails the
            // test without picking anything.
            ASSERT_NE(menu, nullptr);
            menu->setActiveAction(Item);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }
    void ClickLabel() { QTest::mouseClick(Label, Qt::LeftButton); }
};

} // namespace

TEST_F(LoginDialogTest, TheDialogAndItsUserMenu)
{
    ASSERT_NE(FormAuth, nullptr);
    EXPECT_EQ(FormAuth->windowTitle().toStdString(), "Авторизоваться");
    EXPECT_EQ(FormAuth->LabelLogin->text().toStdString(), "Логин");
    EXPECT_EQ(FormAuth->LabelPassword->text().toStdString(), "Пароль");
    FormAuth->EditPassword->ensurePolished();
    FormAuth->EditPassword->setText("pw");
    EXPECT_EQ(FormAuth->EditPassword->displayText().toStdString(), "**");
    EXPECT_EQ(FormAuth->ButtonApply->text().toStdString(), "Войти");
    EXPECT_EQ(FormAuth->ButtonCancel->text().toStdString(), "Отмена");
    EXPECT_EQ(FormAuth->ButtonApply->size(), QSize(120, 34));
    EXPECT_EQ(FormAuth->EditLogin->font().pixelSize(), 16);
    EXPECT_EQ(InfoText(), "Вход не выполнен");
    EXPECT_EQ(InfoColour(), Red);
    EXPECT_TRUE(FormAuth->windowFlags() & Qt::WindowStaysOnTopHint);
    std::vector<std::string> Items;
    // Separators are recorded as "-" so the expected list shows where the menu is split.
    for (QAction *A : FormAuth->PopupAuth->actions()) Items.push_back(A->isSeparator() ? "-" : A->text().toStdString());
    EXPECT_EQ(Items, (std::vector<std::string>{"Сменить пользователя", "Изменить пароль", "-", "Выйти"}));

    // Per mode: the caption, whether the login edit can be typed in, and what it is prefilled
    // with. Only cfmLoginUser prefills a login, here Operator, and cfmLoginAdmin locks the edit.
    const struct {
        TFormAuthMode Mode;
        const char *Caption;
        bool LoginEnabled;
        const char *Login;
    } Modes[] = {{TFormAuthMode::cfmLoginUser, "Авторизоваться", true, "Operator"},
                 {TFormAuthMode::cfmLoginAdmin, "Авторизоваться", false, ""},
                 {TFormAuthMode::cfmChange, "Сменить пользователя", true, ""}};
    for (const auto &M : Modes) {
        // Text typed before each showing must be gone when the dialog opens, whatever the mode.
        FormAuth->EditPassword->setText("typed before");
        // The handler captures M by reference and runs within ShowMode, before the loop advances.
        Dialogs.Modals = {[&](QDialog &) {
            EXPECT_EQ(FormAuth->windowTitle().toStdString(), M.Caption);
            EXPECT_EQ(FormAuth->EditLogin->isEnabled(), M.LoginEnabled);
            EXPECT_EQ(FormAuth->EditLogin->text().toStdString(), M.Login);
            EXPECT_TRUE(FormAuth->EditPassword->text().isEmpty());
            EXPECT_EQ(InfoText(), "Введите логин и пароль пользователя");
            EXPECT_EQ(InfoColour(), QApplication::palette().color(QPalette::WindowText));
        }};
        // The handler only inspects and never presses Apply, so each showing ends Rejected; Mode()
        // must still report the mode passed in.
        EXPECT_EQ(FormAuth->ShowMode(M.Mode), QDialog::Rejected);
        EXPECT_EQ(FormAuth->Mode(), M.Mode);
    }
}

TEST_F(LoginDialogTest, EveryResultHasItsText)
{
    TUser &Eng = *Base().UserAt(UserEngineer);
    // The cases run in order on the same Engineer account. Each Prepare undoes the previous case's
    // condition before adding its own, so only one reason to refuse applies at a time. For
    // example, "blocked" first puts the expiry back at 9999 to lift the expiry set by the case
    // before it.
    const struct {
        const char *What;
        std::function<void()> Prepare;
        const char *Login, *Password;
        std::string Info;
        std::vector<std::string> Shown;
    } Cases[] = {
        {"unknown login", [] {}, "nobody", "x", "Неверное имя пользователя", {}},
        {"wrong password", [] {}, "Engineer", "x", "Неверный пароль. Неудачных попыток - 1", {}},
        {"second wrong one", [] {}, " engineer ", "y", "Неверный пароль. Неудачных попыток - 2", {}},
        {"expired account", [&] { Eng.SetAccExpiry(Clock - 1); }, "Engineer", "6095",
         "Истек срок действия учетной записи", {}},
        {"blocked", [&] {
             Eng.SetAccExpiry(EncodeDateTime(9999, 1, 1));
             Eng.SetBlocked(true);
         }, "Engineer", "6095",
         "Учетная запись заблокирована", {}},
        {"temporarily blocked",
         [&] {
             Eng.SetBlocked(false);
             Eng.SetTempBlockUntil(EncodeDateTime(2026, 3, 14, 10, 4, 5));
         }, "Engineer",
         "6095", "Учетная запись временно заблокирована.\nВремя разблокировки: 14.03.2026 10:04:05", {}},
        {"activation missed", [&] {
             Eng.SetTempBlockUntil(0);
             Eng.SetActivationDeadline(Clock - 1);
         }, "Engineer",
         "6095", "Истек срок активации учетной записи",
         {"message: Учетная запись не была активирована в установленные сроки.\n"
          "Обратитесь к администратору для сброса пароля."}},
        {"password expired",
         [&] {
             Eng.SetActivationDeadline(0);
             Base().Policy().SetPswdValiditySec(60);
             // With a 60 s validity, 61 s on the clock makes the password one second past its
             // limit.
             AdvanceSec(61);
         }, "Engineer",
         "6095", PasswordExpired, {"message: " + PasswordExpired, "modal: Сменить пароль"}},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.What);
        C.Prepare();
        Dialogs.Shown.clear();
        // The handler types the case's login and checks the info label while the dialog is still
        // open, then leaves without a login.
        Dialogs.Modals = {[&](QDialog &W) {
            TypeLogin(C.Login, C.Password)(W);
            EXPECT_EQ(InfoText(), C.Info);
            EXPECT_EQ(InfoColour(), Red);
            // The dialog stays open with the edits as typed.
            EXPECT_EQ(W.result(), QDialog::Rejected);
            EXPECT_EQ(FormAuth->EditPassword->text().toStdString(), C.Password);
        }};
        EXPECT_EQ(FormAuth->ShowLogin(), QDialog::Rejected);
        Dialogs.Shown.erase(Dialogs.Shown.begin()); // the dialog itself
        EXPECT_EQ(Dialogs.Shown, C.Shown);
        // No case logs in, so every showing ends Rejected and no user is current (index -1).
        EXPECT_EQ(Base().CurUserIndex(), -1);
    }

    // With validity back at 0, the same password is accepted although 61 s have passed. The login
    // typed with blanks around it is trimmed to the Engineer account.
    Base().Policy().SetPswdValiditySec(0);
    Dialogs.Modals = {TypeLogin(" Engineer ", "6095")};
    EXPECT_EQ(FormAuth->ShowLogin(), QDialog::Accepted);
    EXPECT_EQ(InfoText(), "Вход выполнен");
    EXPECT_EQ(InfoColour(), Green);
    EXPECT_EQ(Base().CurUserIndex(), UserEngineer);
}

TEST_F(LoginDialogTest, FiveWrongPasswordsBlockForFiveMinutes)
{
    Dialogs.Modals = {[&](QDialog &) {
        for (int I = 1; I <= 5; ++I) {
            Attempt("Operator", "bad");
            EXPECT_EQ(InfoText(), "Неверный пароль. Неудачных попыток - " + std::to_string(I));
            AdvanceSec(10);
        }
        // The clock starts at 10:00:00, so the five failures fall at 0, 10, 20, 30 and 40 s. The
        // fifth starts a 300 s block ending at 10:05:40, which the correct password, typed at 50
        // s, then reports.
        Attempt("Operator", "5870");
        EXPECT_EQ(InfoText(), "Учетная запись временно заблокирована.\nВремя разблокировки: 14.03.2026 10:05:40");
    }};
    FormAuth->ShowLogin();
    EXPECT_EQ(Base().CurUserIndex(), -1);
}

TEST_F(LoginDialogTest, EnterInEitherEditLogsIn)
{
    // Loops over the two edits through a pointer to member. Each round starts logged out, so an
    // Accepted result comes from this Enter press alone.
    for (QLineEdit *TFormAuth::*Edit : {&TFormAuth::EditLogin, &TFormAuth::EditPassword}) {
        Base().Logout();
        Dialogs.Modals = {[Edit](QDialog &) {
            FormAuth->EditLogin->setText("Operator");
            FormAuth->EditPassword->setText("5870");
            QTest::keyClick(FormAuth->*Edit, Qt::Key_Return);
        }};
        EXPECT_EQ(FormAuth->ShowLogin(), QDialog::Accepted);
        EXPECT_EQ(Base().CurUserIndex(), UserOperator);
    }
}

TEST_F(LoginDialogTest, InactiveAccountIsActivatedThroughThePasswordDialog)
{
    // A reset to a temporary password leaves the account inactive, so logging in with it opens the
    // password dialog instead of accepting.
    ASSERT_TRUE(Base().ResetPassword(UserOperator, "Temp-1234"));
    const std::string Inactive = "message: Учетная запись неактивна.\nДля активации требуется сменить пароль.\n"
                                 "Обратитесь к администратору, чтобы узнать текущий пароль.";
    // Cancelled in the password dialog: still inactive.
    Dialogs.Modals = {TypeLogin("Operator", "Temp-1234"), [](QDialog &W) {
                          EXPECT_EQ(&W, FormChangePswd);
                          EXPECT_EQ(FormChangePswd->Mode(), TFormChngPswdMode::cfmChange);
                          EXPECT_EQ(FormChangePswd->EditLogin->text().toStdString(), "Operator");
                          FormChangePswd->ButtonCancel->click();
                      }};
    FormAuth->ShowLogin();
    EXPECT_EQ(InfoText(), "Учетная запись не активирована.\nДля активации выполните вход с текущим паролем.");
    // Shown[0] is the login dialog itself, so Shown[1] is the first message after it.
    EXPECT_EQ(Dialogs.Shown[1], Inactive);

    // A new password saved: the user logs in with it.
    Dialogs.Modals = {[](QDialog &W) {
                          TypeLogin("Operator", "Temp-1234")(W);
                          EXPECT_EQ(InfoText(), "Учетная запись активирована. Выполните вход.");
                          EXPECT_EQ(InfoColour(), Red);
                          EXPECT_EQ(W.result(), QDialog::Rejected);
                          TypeLogin("Operator", "Mine-5678")(W);
                      },
                      [](QDialog &) {
                          FormChangePswd->EditOldPswd->setText("Temp-1234");
                          FormChangePswd->EditNewPswd1->setText("Mine-5678");
                          FormChangePswd->EditNewPswd2->setText("Mine-5678");
                          FormChangePswd->ButtonSave->click();
                      }};
    EXPECT_EQ(FormAuth->ShowLogin(), QDialog::Accepted);
    EXPECT_EQ(Base().CurUserIndex(), UserOperator);
}

TEST_F(LoginDialogTest, AnExpiredPasswordIsRenewedAtTheLoginAndTheLoneAdministratorGetsBackIn)
{
    // The only administrator, whose password has outlived the default 90 days.
    const int32_t Admin = AddAdministrator("admin", "Adm1n!pass", "");
    // 91 × 86400 s puts the clock one day past that limit.
    AdvanceSec(91 * 86400.0);
    const TUserRecord Before = Account(Admin).GetRec();
    // What the user does in the password dialog.
    const auto Change = [](const char *Current, const char *New) {
        return [Current, New](QDialog &W) {
            EXPECT_EQ(&W, FormChangePswd);
            EXPECT_EQ(FormChangePswd->Mode(), TFormChngPswdMode::cfmChange);
            EXPECT_EQ(FormChangePswd->EditLogin->text().toStdString(), "admin");
            FormChangePswd->EditOldPswd->setText(Current);
            FormChangePswd->EditNewPswd1->setText(New);
            FormChangePswd->EditNewPswd2->setText(New);
            FormChangePswd->ButtonSave->click();
        };
    };

    // Cancelled: the account is as it was, and the next login says the same.
    Dialogs.Modals = {TypeLogin("admin", "Adm1n!pass"), [](QDialog &) { FormChangePswd->ButtonCancel->click(); }};
    EXPECT_EQ(FormAuth->ShowLogin(), QDialog::Rejected);
    EXPECT_EQ(Dialogs.ShownOf("message"), std::vector<std::string>{PasswordExpired});
    EXPECT_EQ(InfoText(), PasswordExpired);
    // The whole stored record, compared with the copy taken before any attempt, must be unchanged.
    EXPECT_TRUE(UserRecordsEqual(Account(Admin).GetRec(), Before));

    // The dialog asks for the current password, applies the rules and keeps
    // the history; what it refuses leaves it open and the account as it was.
    const struct {
        const char *What, *Current, *New, *Refusal;
    } Refused[] = {{"wrong current password", "Wrong!pass1", "Fresh#Pass2", "Неверный текущий пароль"},
                   {"against the rules", "Adm1n!pass", "short", "Пароль не соответствует установленным требованиям."},
                   {"the expired one again", "Adm1n!pass", "Adm1n!pass",
                    "Пароль совпадает с одним из ранее использованных"}};
    for (const auto &R : Refused) {
        SCOPED_TRACE(R.What);
        Dialogs.Shown.clear();
        Dialogs.Modals = {TypeLogin("admin", "Adm1n!pass"), [&](QDialog &W) {
                              Change(R.Current, R.New)(W);
                              // A refusal keeps the password dialog open, so its result is not
                              // Accepted.
                              EXPECT_NE(W.result(), QDialog::Accepted);
                          }};
        FormAuth->ShowLogin();
        // Each round expects exactly two messages: the expiry notice from the login, then the
        // refusal.
        EXPECT_EQ(Dialogs.ShownOf("message"), (std::vector<std::string>{PasswordExpired, R.Refusal}));
        // Logging in through the base directly still reports curPswdExpired, so the old password
        // stayed in force.
        EXPECT_EQ(Base().Login("admin", "Adm1n!pass"), curPswdExpired);
    }

    // Saved: he logs in with the new password, and the panel opens for him.
    Dialogs.Shown.clear();
    // Three handlers in opening order: the login dialog, the password dialog opened during its
    // first TypeLogin, and the administrator panel that the accepted login opens, where the
    // current user is checked.
    Dialogs.Modals = {[](QDialog &W) {
                          TypeLogin("admin", "Adm1n!pass")(W);
                          EXPECT_EQ(InfoText(), "Пароль изменен. Выполните вход с новым паролем.");
                          EXPECT_EQ(W.result(), QDialog::Rejected);
                          TypeLogin("admin", "Fresh#Pass2")(W);
                      },
                      Change("Adm1n!pass", "Fresh#Pass2"),
                      [&](QDialog &) { EXPECT_EQ(Base().CurUserIndex(), Admin); }};
    // Logged out, a click on the label opens the login dialog, which is why the modal log starts
    // with it.
    ClickLabel();
    EXPECT_EQ(Dialogs.ShownOf("modal"),
              (std::vector<std::string>{"Авторизоваться", "Сменить пароль", "Панель администратора"}));
    // Saving the new password through the dialog also clears the activation deadline to 0.
    EXPECT_DOUBLE_EQ(Account(Admin).ActivationDeadline(), 0);
    EXPECT_EQ(Base().Login("admin", "Fresh#Pass2"), curValid);

    // An account whose validity has ended stays shut.
    Account(UserEngineer).SetAccExpiry(Clock - 1);
    Dialogs.Shown.clear();
    Dialogs.Modals = {TypeLogin("Engineer", "6095")};
    FormAuth->ShowLogin();
    // Only the login dialog appears: an expired account gets no password dialog, unlike an expired
    // password.
    EXPECT_EQ(Dialogs.ShownOf("modal"), std::vector<std::string>{"Авторизоваться"});
    EXPECT_EQ(InfoText(), "Истек срок действия учетной записи");
}

TEST_F(LoginDialogTest, FailedChangeOfUserKeepsThePreviousOne)
{
    Base().Login("Operator", "5870");
    Dialogs.Modals = {TypeLogin("Engineer", "bad")};
    // A change of user with a wrong password must leave Operator logged in rather than logging out
    // first.
    FormAuth->ShowChange();
    EXPECT_EQ(Base().CurUserIndex(), UserOperator);
}

TEST_F(LoginDialogTest, APasswordTypedIsGoneWithItsHistoryAtTheNextShowing)
{
    Dialogs.Modals = {[](QDialog &) {
        // keyClicks types key by key and so gives the edit an undo history, which setText would
        // clear.
        QTest::keyClicks(FormAuth->EditPassword, "5870");
        FormAuth->ButtonCancel->click();
    }};
    FormAuth->ShowLogin();
    Dialogs.Modals = {[](QDialog &) {
        EXPECT_TRUE(FormAuth->EditPassword->text().isEmpty());
        // Even shown as plain text, the edit has nothing to bring back.
        FormAuth->EditPassword->setEchoMode(QLineEdit::Normal);
        // Ctrl+Z must bring nothing back, so the earlier text was cleared without leaving an undo
        // step.
        QTest::keyClick(FormAuth->EditPassword, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(FormAuth->EditPassword->text().isEmpty());
        FormAuth->EditPassword->setEchoMode(QLineEdit::Password);
        FormAuth->ButtonCancel->click();
    }};
    FormAuth->ShowLogin();
}

// ---- The login label -----------------------------------------------------------------

TEST_F(LoginDialogTest, LabelLogsInAndOutThroughTheDialogAndTheMenu)
{
    // Logged out, the label shows the login caption; after a successful login through its dialog
    // it shows the user's login.
    EXPECT_EQ(Label->text().toStdString(), "Войти");
    Dialogs.Modals = {TypeLogin("Operator", "5870")};
    ClickLabel();
    EXPECT_EQ(Label->text().toStdString(), "Operator");
    EXPECT_EQ(Dialogs.Shown, std::vector<std::string>{"modal: Авторизоваться"});

    // The user menu opens 180 pixels left of the label's lower left corner.
    QCoreApplication::processEvents(); // the label has moved to fit its new caption
    // Corner is taken in global coordinates after the relayout, so it matches where the menu is
    // placed.
    const QPoint Corner = Label->mapToGlobal(QPoint(0, Label->height()));
    QPoint MenuAt;
    // The click blocks in the menu's loop, so the popup's position is read and the menu closed
    // from a queued timer.
    QTimer::singleShot(0, [&] {
        MenuAt = QApplication::activePopupWidget()->pos();
        QApplication::activePopupWidget()->close();
    });
    ClickLabel();
    // Closing the menu without choosing leaves the user logged in and the caption unchanged.
    EXPECT_EQ(MenuAt, Corner - QPoint(180, 0));
    EXPECT_EQ(Label->text().toStdString(), "Operator");

    // "Сменить пользователя"
    Dialogs.Modals = {[](QDialog &W) {
        EXPECT_EQ(W.windowTitle().toStdString(), "Сменить пользователя");
        TypeLogin("Engineer", "6095")(W);
    }};
    // The change item opens the login dialog titled for a change of user, and the successful login
    // replaces Operator with Engineer.
    PickFromMenu(FormAuth->MenuItemChange);
    ClickLabel();
    EXPECT_EQ(Label->text().toStdString(), "Engineer");

    // "Выйти", after which the next login offers the one who left.
    PickFromMenu(FormAuth->MenuItemLogout);
    ClickLabel();
    EXPECT_EQ(Label->text().toStdString(), "Войти");
    EXPECT_EQ(Base().LastUserLogin(), "Engineer");
}

TEST_F(LoginDialogTest, UserChangesThePasswordThroughTheMenuAndItSurvivesARestart)
{
    // Logged in through the base without the dialog, so UpdateCaption is called for the label to
    // show Engineer and open the user menu on a click.
    Base().Login("Engineer", "6095");
    Base().UpdateCaption();
    Dialogs.Modals = {[](QDialog &W) {
        EXPECT_EQ(W.windowTitle().toStdString(), "Сменить пароль");
        EXPECT_EQ(FormChangePswd->EditLogin->text().toStdString(), "Engineer");
        FormChangePswd->EditOldPswd->setText("6095");
        FormChangePswd->EditNewPswd1->setText("New#Pass1");
        FormChangePswd->EditNewPswd2->setText("New#Pass1");
        FormChangePswd->ButtonSave->click();
    }};
    PickFromMenu(FormAuth->MenuItemPswdReset);
    ClickLabel();
    EXPECT_EQ(Label->text().toStdString(), "Engineer");

    // Restart reloads from what was stored, so the two logins below prove the new password reached
    // the disk.
    Restart(LoginLabel.get());
    EXPECT_EQ(Base().Login("Engineer", "6095"), curPswdFail);
    EXPECT_EQ(Base().Login("Engineer", "New#Pass1"), curValid);
}

TEST_F(LoginDialogTest, AdministratorIsLoggedOutAgainAfterThePanel)
{
    AddAdministrator("admin", "Adm1n!pass", "");
    Dialogs.Modals = {TypeLogin("admin", "Adm1n!pass")};
    // The admin login opens the administrator panel with no handler queued; once it closes, the
    // admin is logged out.
    ClickLabel();
    EXPECT_EQ(Base().CurUserIndex(), -1);
    EXPECT_EQ(Label->text().toStdString(), "Войти");
    // The next login dialog does not prefill the administrator's login.
    Dialogs.Modals = {[](QDialog &) { EXPECT_EQ(FormAuth->EditLogin->text().toStdString(), ""); }};
    ClickLabel();
}

TEST_F(LoginDialogTest, ALoginWithMarkupIsShownAsTyped)
{
    AddUser(MarkupText, "Boss1!pass", "", "operator");
    Dialogs.Modals = {[](QDialog &W) {
        // A failed attempt comes first, so the markup check also covers the dialog after a refusal
        // message.
        Attempt(MarkupText, "wrong");
        EXPECT_TRUE(LabelsTakenForMarkup(*FormAuth).empty());
        TypeLogin(MarkupText, "Boss1!pass")(W);
    }};
    ClickLabel();
    EXPECT_EQ(Label->text().toStdString(), MarkupText);
    EXPECT_TRUE(DrawsAsTyped(*Label));
}

TEST_F(LoginDialogTest, UserMenuItemsAnswerTheLeftButtonOnly)
{
    // Popped up directly rather than through the label, so the call returns and clicks can be sent
    // to the menu from here.
    QMenu &Menu = *FormAuth->PopupAuth;
    QSignalSpy Triggered(&Menu, &QMenu::triggered);
    Menu.popup(QPoint(200, 200));
    // Waits until the menu is on screen before sending it clicks.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Menu));
    const QPoint Item = Menu.actionGeometry(FormAuth->MenuItemChange).center();
    for (Qt::MouseButton Button : {Qt::RightButton, Qt::MiddleButton}) {
        // Right and middle clicks on the change item must neither trigger it nor close the menu.
        QTest::mouseClick(&Menu, Button, {}, Item);
        EXPECT_EQ(Triggered.count(), 0) << Button;
        EXPECT_TRUE(Menu.isVisible()) << Button;
    }
    EXPECT_TRUE(Dialogs.ShownOf("modal").empty());
    // Only the left click triggers the item once, closes the menu and opens the login dialog in
    // change mode.
    QTest::mouseClick(&Menu, Qt::LeftButton, {}, Item);
    EXPECT_EQ(Triggered.count(), 1);
    EXPECT_FALSE(Menu.isVisible());
    EXPECT_EQ(Dialogs.ShownOf("modal"), std::vector<std::string>{"Сменить пользователя"});
}
