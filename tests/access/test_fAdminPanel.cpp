/*
 * Drives the administrator panel as a user would, through its grids, buttons and dialogs, then
 * checks the accounts, roles and password policy in the user base and in the data files. Each test
 * acts inside OpenPanel: a handler queued in Dialogs.Modals runs while the panel is shown modally.
 * Further handlers and answers queued in Dialogs take the nested dialogs and questions in the
 * order they open. Dialogs.Shown records each window and message, so a test can check what was
 * asked. In the users grid, row 0 is the title and an account's row is its index plus one.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>

#include "AccessWindowsFixture.h"
#include "FakeCoreUI.h"
#include "FileSizeLimit.h"
#include "PlainText.h"
#include "fAdminPanel.h"
#include "fDTPicker.h"
#include "fDelRole.h"
#include "fUserEdit.h"
#include "uPswdPolicy.h"
#include "uUserRole.h"
#include "uRadioGroup.h"

namespace {

// Columns of the users grid. The first five hold the row's buttons in this order, and column 11 is
// the "Бессрочная" switch whose cell reads "1" or "0".
constexpr int Edit = 0, Reset = 1, Block = 2, TempBlock = 3, Delete = 4, Unlimited = 11;

class AdminPanelTest : public TAccessWindowsFixture {
protected:
    void SetUp() override
    {
        // The fixture's base already holds Operator (index 0) and Engineer (index 1). The
        // administrator and the system user added here take indices 2 and 3, so the base has 4
        // accounts and their rows are Admin + 1 and Sys + 1.
        TAccessWindowsFixture::SetUp();
        Admin = AddAdministrator("admin", "Adm1n!pass", "");
        Sys = AddSysUser("sys", "Sys1!pass", "");
        ASSERT_NE(FormAdminPanel, nullptr);
    }

    // Shows the panel; Act is what the administrator does in it.
    void OpenPanel(std::function<void()> Act)
    {
        // Put at the front so that the panel's own modal showing takes it before any handler
        // already queued. Handlers that Act queues go to the dialogs opened from inside the panel.
        Dialogs.Modals.push_front([Act](QDialog &) { Act(); });
        FormAdminPanel->ShowPanel();
    }
    static TAdminGrid &Users() { return *FormAdminPanel->StringGridUsers; }
    static TAdminGrid &Roles() { return *FormAdminPanel->StringGridRole; }
    // A click of the left button on a cell, as the administrator makes it.
    static void Click(TAdminGrid &Grid, int Col, int Row)
    {
        // Clicks at the centre of the cell's rectangle in the viewport, so the grid's own mouse
        // handling decides what happens, just as for a real click.
        QTest::mouseClick(Grid.viewport(), Qt::LeftButton, {}, Grid.CellRect(Col, Row).center());
    }
    // The image index of a button cell, -1 where the cell has none (the title row and rows past
    // the last account); Greyed tells whether it is drawn greyed.
    static int Image(TAdminGrid &Grid, int Col, int Row) { return Grid.OnButtonImage(Col, Row).Index; }
    static bool Greyed(TAdminGrid &Grid, int Col, int Row) { return Grid.OnButtonImage(Col, Row).Greyed; }
    // What the user does in the password dialog: types and saves.
    static std::function<void(QDialog &)> ChangePassword(const char *Current, const char *New)
    {
        // Captures only the two pointers, so the texts passed must outlive the handler. The string
        // literals the tests pass do.
        return [Current, New](QDialog &) {
            FormChangePswd->EditOldPswd->setText(Current);
            FormChangePswd->EditNewPswd1->setText(New);
            FormChangePswd->EditNewPswd2->setText(New);
            FormChangePswd->ButtonSave->click();
        };
    }

    // -1 until SetUp stores the indices of the accounts it adds.
    int32_t Admin = -1, Sys = -1;
};

} // namespace

TEST_F(AdminPanelTest, FormatDurationPutsTheLargestUnitsFirst)
{
    const QLocale Previous;
    // The default locale becomes Russian for this test and is put back at the end, because the
    // year count is grouped with the locale's separator.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The separator is read from the locale instead of being written in, so the expected text
    // matches whatever character Qt gives for it.
    const std::string Sep = QLocale().groupSeparator().toStdString();
    // The units run from year (360 days) and month (30 days) down to seconds. For example, 7776000
    // s is 90 days, so "3 мес", and 31104000 s is 360 days, so "1 г". A text that ends before the
    // seconds keeps a trailing space. Zero gives an empty text. The last case is multiplied in 64
    // bits: 1234 years are about 3.8e10 s, past the int32 range.
    const struct {
        int64_t Seconds;
        std::string Text;
    } Cases[] = {{0, ""},
                 {59, "59 с"},
                 {300, "5 мин "},
                 {432000, "5 сут "},
                 {7776000, "3 мес "},
                 {90061, "1 сут 1 ч 1 мин 1 с"},
                 {31104000, "1 г "},
                 {int64_t(1234) * 31104000 + 61, "1" + Sep + "234 г 1 мин 1 с"}};
    for (const auto &C : Cases) EXPECT_EQ(TFormAdminPanel::FormatDuration(C.Seconds), C.Text) << C.Seconds;
    QLocale::setDefault(Previous);
}

TEST_F(AdminPanelTest, PagesGridsAndTheAccountsShown)
{
    // Ninety seconds on the fixture's clock separate the Engineer's login, shown in column 8, from
    // the time in column 9. The Operator never logged in, so its column 8 shows "-".
    AdvanceSec(90);
    ASSERT_EQ(Base().Login("Engineer", "6095"), curValid);
    Base().Logout();
    // With its expiry switched off, the Operator's "Бессрочная" cell reads "1", while the
    // Engineer's reads "0".
    Account(UserOperator).SetUseAccExpired(false);
    OpenPanel([&] {
        TFormAdminPanel &P = *FormAdminPanel;
        EXPECT_EQ(P.windowTitle().toStdString(), "Панель администратора");
        QTabWidget &Pages = *P.PageControlAdmin;
        ASSERT_EQ(Pages.count(), 5);
        const char *Captions[] = {"Пользователи", "Политика паролей", "Роли", "Доступ", "Настройки"};
        for (int I = 0; I < 5; ++I) EXPECT_EQ(Pages.tabText(I).toStdString(), Captions[I]);
        // The fifth page, "Настройки", exists but is hidden, and the panel opens on the users
        // page.
        EXPECT_FALSE(Pages.isTabVisible(4));
        EXPECT_EQ(Pages.currentWidget(), P.TabUsers);

        EXPECT_EQ(Users().Cell(1, 0), "Сброс\r\nпароля");
        EXPECT_EQ(Users().Cell(11, 0), "Бессрочная");
        EXPECT_EQ(Users().horizontalHeader()->height(), 48);
        // One title row plus one row per account.
        ASSERT_EQ(Users().RowCount(), Base().UserCount() + 1);
        // Row 1 is the first account.
        const std::vector<std::string> Operator = {"Operator", "operator", "Активная", "-", "14.03.2026 10:00:00",
                                                  "01.01.9999 00:00:00", "1"};
        const std::vector<std::string> Engineer = {"Engineer", "engineer", "Активная", "14.03.2026 10:01:30",
                                                  "14.03.2026 10:00:00", "01.01.9999 00:00:00", "0"};
        for (int C = 5; C <= 11; ++C) {
            EXPECT_EQ(Users().Cell(C, 1), Operator[size_t(C - 5)]) << C;
            EXPECT_EQ(Users().Cell(C, 2), Engineer[size_t(C - 5)]) << C;
        }
        // The administrator's role name is shown in column 6 of his row.
        EXPECT_EQ(Users().Cell(6, Admin + 1), "Administrator");

        // The images of the button cells; the title row and rows beyond have none.
        for (int C = Edit; C <= Delete; ++C) {
            EXPECT_EQ(Image(Users(), C, 0), -1);
            EXPECT_EQ(Image(Users(), C, Base().UserCount() + 1), -1);
        }
        EXPECT_EQ(Image(Users(), Edit, 1), imgEdit);
        EXPECT_EQ(Image(Users(), Reset, 1), imgPswdReset);
        EXPECT_EQ(Image(Users(), Block, 1), imgNotBlocked);
        EXPECT_EQ(Image(Users(), TempBlock, 1), imgNoTempBlock);
        EXPECT_EQ(Image(Users(), Delete, 1), imgDelete);
        for (int C = Edit; C <= Delete; ++C) {
            EXPECT_FALSE(Greyed(Users(), C, Admin + 1)) << C;
            // Only a system user's Block and Delete buttons are greyed. No button of the
            // administrator's row is.
            EXPECT_EQ(Greyed(Users(), C, Sys + 1), C == Block || C == Delete) << C;
        }
        // Nothing can be selected.
        Click(Users(), 6, 1);
        EXPECT_TRUE(Users().selectedItems().isEmpty());
        // The grid holds seven button images, each 19 by 19 pixels.
        EXPECT_EQ(FormAdminPanel->StringGridUsers->Images().size(), 7u);
        for (const QPixmap &Picture : FormAdminPanel->StringGridUsers->Images()) EXPECT_EQ(Picture.size(), QSize(19, 19));
    });
    // Only the panel itself was shown: none of the checks above opened a dialog.
    EXPECT_EQ(Dialogs.Shown, std::vector<std::string>{"modal: Панель администратора"});
}

TEST_F(AdminPanelTest, BlockButtonsActOnTheirRowsAccount)
{
    OpenPanel([&] {
        // Block works as a switch. The first click blocks account 0 in row 1 and no other account,
        // and the second click lifts the block. The status column and the image follow each click.
        Click(Users(), Block, 1);
        EXPECT_TRUE(Account(0).IsBlocked());
        EXPECT_FALSE(Account(1).IsBlocked());
        EXPECT_EQ(Users().Cell(7, 1), "Заблокирована");
        EXPECT_EQ(Image(Users(), Block, 1), imgBlocked);
        Click(Users(), Block, 1);
        EXPECT_FALSE(Account(0).IsBlocked());
        EXPECT_EQ(Users().Cell(7, 1), "Активная");

        // The greyed buttons of a system user do nothing.
        Dialogs.Shown.clear();
        // A system user's greyed buttons ask nothing and change nothing, so the account count
        // stays at 4.
        Click(Users(), Block, Sys + 1);
        Click(Users(), Delete, Sys + 1);
        EXPECT_FALSE(Account(Sys).IsBlocked());
        EXPECT_EQ(Base().UserCount(), 4);
        EXPECT_TRUE(Dialogs.Shown.empty());
        // Nor do the title row and rows beyond the accounts.
        for (int C = Edit; C <= Delete; ++C) {
            // Calling the handler directly reaches rows that no click could reach, such as the row
            // one past the last account.
            FormAdminPanel->StringGridUsersButtonClick(C, 0);
            FormAdminPanel->StringGridUsersButtonClick(C, Base().UserCount() + 1);
        }
        EXPECT_TRUE(Dialogs.Shown.empty());
    });
}

TEST_F(AdminPanelTest, TemporaryBlockIsSetAndLiftedAfterAQuestion)
{
    OpenPanel([&] {
        // Setting a temporary block opens the block dialog for the row's login without a question,
        // and applying it blocks the account.
        Dialogs.Modals = {[](QDialog &) {
            EXPECT_EQ(FormTempBlock->LabelLogin->text().toStdString(), "Engineer");
            FormTempBlock->ButtonApply->click();
        }};
        Click(Users(), TempBlock, 2);
        EXPECT_TRUE(Account(1).IsTempBlocked());
        EXPECT_EQ(Users().Cell(7, 2), "Времен. блок.");
        EXPECT_EQ(Image(Users(), TempBlock, 2), imgTempBlock);

        const std::string Question = "question: Снять временную блокировку с пользователя Engineer?";
        Dialogs.Shown.clear();
        // Lifting a temporary block asks first. Answered no, the block stays. Answered yes, it is
        // lifted and TempBlockUntil returns to 0. Both clicks asked the same question.
        Dialogs.Answers = {false};
        Click(Users(), TempBlock, 2);
        EXPECT_TRUE(Account(1).IsTempBlocked());
        Dialogs.Answers = {true};
        Click(Users(), TempBlock, 2);
        EXPECT_DOUBLE_EQ(Account(1).TempBlockUntil(), 0);
        EXPECT_EQ(Dialogs.Shown, (std::vector<std::string>{Question, Question}));
        EXPECT_EQ(Image(Users(), TempBlock, 2), imgNoTempBlock);
    });
}

TEST_F(AdminPanelTest, ResetAndDeleteAskFirst)
{
    OpenPanel([&] {
        // No: nothing opens.
        Dialogs.Answers = {false};
        Click(Users(), Reset, 1);
        // Reset asks with a warning. Answered no, no password dialog opens.
        EXPECT_EQ(Dialogs.Shown.back(), "warning-yes-no: Сбросить пароль пользователя Operator?");
        // Yes: the password dialog sets a temporary password.
        Dialogs.Answers = {true};
        Dialogs.Modals = {[](QDialog &) {
            EXPECT_EQ(FormChangePswd->windowTitle().toStdString(), "Установить временный пароль");
            EXPECT_EQ(FormChangePswd->EditLogin->text().toStdString(), "Operator");
            FormChangePswd->EditNewPswd1->setText("Tmp1!pass");
            FormChangePswd->EditNewPswd2->setText("Tmp1!pass");
            FormChangePswd->ButtonSave->click();
        }};
        Click(Users(), Reset, 1);
        // A temporary password makes the account inactive: logging in with it gives curNotActive
        // until the user sets a password of their own.
        EXPECT_EQ(Users().Cell(7, 1), "Неактивная");
        EXPECT_EQ(Base().Login("Operator", "Tmp1!pass"), curNotActive);

        Dialogs.Answers = {false};
        Click(Users(), Delete, 2);
        EXPECT_EQ(Dialogs.Shown.back(), "warning-yes-no: Вы удаляете учетную запись \"Engineer\". Продолжить?");
        EXPECT_EQ(Base().UserCount(), 4);
        Dialogs.Answers = {true};
        Click(Users(), Delete, 2);
        // Deleting row 2's account (Engineer, index 1) removes one grid row, and admin, at index
        // 2, moves up into row 2.
        EXPECT_EQ(Base().UserCount(), 3);
        EXPECT_EQ(Base().IndexOfLogin("Engineer"), -1);
        EXPECT_EQ(Users().RowCount(), 4);
        EXPECT_EQ(Users().Cell(5, 2), "admin");
    });
}

TEST_F(AdminPanelTest, TheAccountLoggedInCannotBeDeletedBlockedOrLoseItsRole)
{
    const std::string Delete_ = "message: Нельзя удалить учетную запись, под которой выполнен вход.";
    const std::string Block_ = "message: Нельзя заблокировать учетную запись, под которой выполнен вход.";
    const std::string Role_ =
        "message: Нельзя лишить роли администратора учетную запись, под которой выполнен вход.";
    ASSERT_EQ(Base().Login("admin", "Adm1n!pass"), curValid);
    const TUserRecord Before = Account(Admin).GetRec();
    const int Row = Admin + 1;
    OpenPanel([&] {
        Dialogs.Shown.clear();
        // Asked nothing and refused with the reason; the account stays as it was.
        Click(Users(), Delete, Row);
        Click(Users(), Block, Row);
        Click(Users(), TempBlock, Row);
        // Block and the temporary block give the same refusal. The three clicks open no question,
        // only the reason, and the account count stays at 4.
        EXPECT_EQ(Dialogs.Shown, (std::vector<std::string>{Delete_, Block_, Block_}));
        EXPECT_EQ(Base().UserCount(), 4);

        // Nor through the editor: the dialog stays open with the choices made.
        const struct {
            const char *Name;
            std::function<void()> Choose;
            std::string Message;
        } Cases[] = {
            {"block", [] { FormAddEditUser->CheckGroupBlockItem[0]->click(); }, Block_},
            {"temporary block", [] { FormAddEditUser->CheckGroupBlockItem[1]->click(); }, Block_},
            {"plain role",
             [] {
                 FormAddEditUser->ComboBoxRole->setCurrentIndex(FormAddEditUser->ComboBoxRole->findText("operator"));
             },
             Role_},
        };
        // Each refused choice leaves the editor unaccepted, so it stays open, and exactly one
        // message with the refusal is shown.
        for (const auto &C : Cases) {
            Dialogs.Shown.clear();
            Dialogs.Modals = {[&C](QDialog &) {
                C.Choose();
                FormAddEditUser->ButtonApply->click();
                EXPECT_NE(FormAddEditUser->result(), QDialog::Accepted) << C.Name;
            }};
            Click(Users(), Edit, Row);
            // substr(9) drops the 9 characters of "message: ", because ShownOf returns the texts
            // without their kind.
            EXPECT_EQ(Dialogs.ShownOf("message"), std::vector<std::string>{C.Message.substr(9)}) << C.Name;
        }
        // What keeps the way in is applied.
        Dialogs.Modals = {[](QDialog &) {
            // Item 0 of the expiry group switches the account's expiry off. That keeps the way in,
            // so applying it is accepted.
            FormAddEditUser->RadioGroupUseAccExpired->Item(0)->click();
            FormAddEditUser->ButtonApply->click();
        }};
        Click(Users(), Edit, Row);
        EXPECT_EQ(FormAddEditUser->result(), QDialog::Accepted);
    });
    // After the panel, the logged-in administrator is still unblocked and keeps his role.
    EXPECT_FALSE(Account(Admin).IsBlocked());
    EXPECT_FALSE(Account(Admin).IsTempBlocked());
    EXPECT_EQ(Account(Admin).RoleID(), Before.RoleID);
    EXPECT_TRUE(Base().IsAdmin(Admin));

    // Another administrator's account is no way in of the one logged in.
    const int32_t Other = AddAdministrator("admin2", "Adm1n!pass2", "");
    ASSERT_EQ(Base().Login("admin", "Adm1n!pass"), curValid);
    OpenPanel([&] {
        Dialogs.Shown.clear();
        // Another administrator's account takes a block and a deletion without any refusal.
        Click(Users(), Block, Other + 1);
        EXPECT_TRUE(Account(Other).IsBlocked());
        Click(Users(), Delete, Other + 1);
        EXPECT_EQ(Base().IndexOfLogin("admin2"), -1);
    });
}

TEST_F(AdminPanelTest, TheAccountLoggedInGetsNoExpiryThatShutsItOut)
{
    const std::vector<std::string> Refusal = {
        "Нельзя установить учетной записи, под которой выполнен вход, срок действия, истекающий ранее чем через "
        "сутки."};
    const int32_t Other = 1;
    ASSERT_EQ(Base().Login("admin", "Adm1n!pass"), curValid);
    // TDateTime counts days, so an hour is 1/24 and Clock + 7 is a week ahead.
    const TDateTime Hour = 1.0 / 24;
    // Only the logged-in account is refused, and only for an expiry earlier than a day from now:
    // passed, within the hour, or after 23 hours. A week ahead is accepted. Another account takes
    // any of these.
    const struct {
        const char *Name;
        int32_t Index;
        TDateTime Expiry;
        bool Refused;
    } Cases[] = {
        {"own, passed", Admin, Clock - Hour, true},
        {"own, passes within the hour", Admin, Clock + Hour, true},
        {"own, passes within the day", Admin, Clock + 23 * Hour, true},
        {"own, a week ahead", Admin, Clock + 7, false},
        {"another's, passed", Other, Clock - Hour, false},
        {"another's, within the hour", Other, Clock + Hour, false},
    };
    OpenPanel([&] {
        for (const auto &C : Cases) {
            // The "Бессрочная" column puts the stored expiry to use.
            Account(C.Index).SetUseAccExpired(false);
            Account(C.Index).SetAccExpiry(C.Expiry);
            FormAdminPanel->FillUsers();
            Dialogs.Shown.clear();
            Click(Users(), Unlimited, C.Index + 1);
            EXPECT_EQ(Account(C.Index).UseAccExpired(), !C.Refused) << C.Name;
            EXPECT_EQ(Users().Cell(Unlimited, C.Index + 1), C.Refused ? "1" : "0") << C.Name;
            EXPECT_EQ(Dialogs.ShownOf("message"), C.Refused ? Refusal : std::vector<std::string>{}) << C.Name;

            // The editor's expiry: refused, the dialog stays open with the choice made.
            Account(C.Index).SetUseAccExpired(false);
            // A far expiry is stored first, so after a refusal the stored expiry is still the far
            // one.
            Account(C.Index).SetAccExpiry(FarDateTime());
            Dialogs.Shown.clear();
            Dialogs.Modals = {[&C](QDialog &) {
                FormAddEditUser->RadioGroupUseAccExpired->Item(1)->click();
                FormAddEditUser->DTPickerAccExpiredDT->SetValue(C.Expiry);
                FormAddEditUser->ButtonApply->click();
                EXPECT_EQ(FormAddEditUser->result() == QDialog::Accepted, !C.Refused) << C.Name;
                // Even when refused, the radio group stays on item 1, so the choice made is not
                // undone.
                EXPECT_EQ(FormAddEditUser->RadioGroupUseAccExpired->ItemIndex(), 1) << C.Name;
            }};
            Click(Users(), Edit, C.Index + 1);
            EXPECT_EQ(Dialogs.ShownOf("message"), C.Refused ? Refusal : std::vector<std::string>{}) << C.Name;
            EXPECT_EQ(Account(C.Index).UseAccExpired(), !C.Refused) << C.Name;
            EXPECT_EQ(DateTimeText(Account(C.Index).GetAccExpiry()), DateTimeText(C.Refused ? FarDateTime() : C.Expiry))
                << C.Name;
        }
        // An expiry already near is not kept by applying other choices: it goes, or moves later.
        Account(Admin).SetUseAccExpired(true);
        Account(Admin).SetAccExpiry(Clock + Hour);
        Dialogs.Shown.clear();
        Dialogs.Modals = {[](QDialog &) { FormAddEditUser->ButtonApply->click(); }};
        Click(Users(), Edit, Admin + 1);
        EXPECT_EQ(Dialogs.ShownOf("message"), Refusal);
        Dialogs.Modals = {[](QDialog &) {
            FormAddEditUser->RadioGroupUseAccExpired->Item(0)->click();
            FormAddEditUser->ButtonApply->click();
        }};
        Click(Users(), Edit, Admin + 1);
        EXPECT_FALSE(Account(Admin).UseAccExpired());
        // Switching the expiry off always keeps the way in.
        Account(Admin).SetUseAccExpired(true);
        Account(Admin).SetAccExpiry(Clock + Hour);
        Click(Users(), Unlimited, Admin + 1);
        EXPECT_FALSE(Account(Admin).UseAccExpired());
    });
    // The data files hold the same accounts as memory.
    EXPECT_TRUE(StoredAsInMemory());
    // The one way the panel leaves open still lets the administrator in.
    EXPECT_EQ(Base().Login("admin", "Adm1n!pass"), curValid);
}

TEST_F(AdminPanelTest, TheAdministratorLoggedInChangesHisOwnPasswordFromHisRowAndTheEditor)
{
    ASSERT_EQ(Base().Login("admin", "Adm1n!pass"), curValid);
    // The clock moves 60 seconds, so PasswordChanged can only equal Clock if this change set it.
    AdvanceSec(60);
    OpenPanel([&] {
        // His row asks nothing: the dialog changes his password, the current one asked.
        Dialogs.Shown.clear();
        // His own row asks nothing and opens "Сменить пароль" with the current-password field
        // enabled, unlike a reset of another account.
        Dialogs.Modals = {[](QDialog &W) {
            EXPECT_EQ(&W, FormChangePswd);
            EXPECT_EQ(W.windowTitle().toStdString(), "Сменить пароль");
            EXPECT_EQ(FormChangePswd->EditLogin->text().toStdString(), "admin");
            EXPECT_TRUE(FormChangePswd->EditOldPswd->isEnabled());
            ChangePassword("Adm1n!pass", "Own#Pass22")(W);
        }};
        Click(Users(), Reset, Admin + 1);
        EXPECT_EQ(Dialogs.Shown, std::vector<std::string>{"modal: Сменить пароль"});
        // A password of his own, not a temporary one.
        EXPECT_DOUBLE_EQ(Account(Admin).ActivationDeadline(), 0);
        EXPECT_DOUBLE_EQ(Account(Admin).PasswordChanged(), Clock);
        EXPECT_EQ(Users().Cell(7, Admin + 1), "Активная");

        // The editor's button on his account does the same.
        Dialogs.Shown.clear();
        // Three handlers, taken in order. First the editor: its temporary-password button is
        // clicked twice, each click opening a password dialog, and then the editor is rejected.
        // The second handler types a wrong current password, which is refused with a message. The
        // third succeeds. TempPasswordSet stays false, since his own password is changed and no
        // temporary one is set.
        Dialogs.Modals = {[](QDialog &) {
                              FormAddEditUser->ButtonTempPassword->click();
                              FormAddEditUser->ButtonTempPassword->click();
                              EXPECT_FALSE(FormAddEditUser->TempPasswordSet());
                              FormAddEditUser->reject();
                          },
                          ChangePassword("Wrong#Pass1", "Edit#Pass33"), ChangePassword("Own#Pass22", "Edit#Pass33")};
        Click(Users(), Edit, Admin + 1);
        EXPECT_EQ(Dialogs.ShownOf("modal"), (std::vector<std::string>{"Редактировать учетную запись",
                                                                       "Сменить пароль", "Сменить пароль"}));
        EXPECT_EQ(Dialogs.ShownOf("message"), std::vector<std::string>{"Неверный текущий пароль"});
        EXPECT_EQ(Account(Admin).GetStatusText(), "Активная");
    });
    // The password saved by the dialog holds even though the editor around it was rejected.
    EXPECT_EQ(Base().Login("admin", "Edit#Pass33"), curValid);
    EXPECT_TRUE(StoredAsInMemory());

    // Another account's password is reset as ever: asked first, then a temporary one.
    OpenPanel([&] {
        Dialogs.Shown.clear();
        Dialogs.Answers = {true};
        // Rejecting the password dialog leaves the Operator's password as it was; only the order
        // of the question and the dialog is checked.
        Dialogs.Modals = {[](QDialog &) { FormChangePswd->reject(); }};
        Click(Users(), Reset, UserOperator + 1);
        EXPECT_EQ(Dialogs.Shown, (std::vector<std::string>{"warning-yes-no: Сбросить пароль пользователя Operator?",
                                                           "modal: Установить временный пароль"}));
    });
}

TEST_F(AdminPanelTest, WrongCurrentPasswordsThatBlockTheAdministratorLogHimOutAndCloseThePanel)
{
    // Five wrong current passwords reach the policy's fail limit of 5 by either route. Each route
    // must block the administrator, log him out and close the panel once.
    const struct {
        const char *Route;
        std::function<void()> TryFiveTimes;
    } Routes[] = {{"his row",
                   [&] {
                       for (int I = 0; I < 5; ++I) {
                           // A fresh handler before each click, one for the password dialog that
                           // the click opens.
                           Dialogs.Modals = {ChangePassword("Wrong#Pass1", "Own#Pass22")};
                           Click(Users(), Reset, Admin + 1);
                       }
                   }},
                  {"the editor", [&] {
                       QSignalSpy EditorClosed(FormAddEditUser, &QDialog::rejected);
                       Dialogs.Modals = {[](QDialog &) {
                           // The five button clicks each open a password dialog, and the five
                           // handlers pushed below answer them. The editor is closed once, when
                           // the block takes effect.
                           for (int I = 0; I < 5; ++I) FormAddEditUser->ButtonTempPassword->click();
                       }};
                       for (int I = 0; I < 5; ++I)
                           Dialogs.Modals.push_back(ChangePassword("Wrong#Pass1", "Own#Pass22"));
                       Click(Users(), Edit, Admin + 1);
                       EXPECT_EQ(EditorClosed.count(), 1);
                   }}};
    for (const auto &R : Routes) {
        SCOPED_TRACE(R.Route);
        // The block left by the previous route is lifted so that the administrator can log in
        // again.
        Account(Admin).SetTempBlockUntil(0);
        ASSERT_EQ(Base().Login("admin", "Adm1n!pass"), curValid);
        QSignalSpy PanelClosed(FormAdminPanel, &QDialog::rejected);
        Dialogs.Shown.clear();
        OpenPanel(R.TryFiveTimes);
        EXPECT_EQ(Base().CurUserIndex(), -1);
        EXPECT_TRUE(Account(Admin).IsTempBlocked());
        // The last message names the time the temporary block ends.
        EXPECT_EQ(Dialogs.ShownOf("message").back(),
                  "Учетная запись временно заблокирована.\nВремя разблокировки: " +
                      DateTimeText(Account(Admin).TempBlockUntil()));
        EXPECT_EQ(PanelClosed.count(), 1);
    }
}

TEST_F(AdminPanelTest, APasswordLifetimeThatShutsOutTheAccountLoggedInIsRefusedWithTheWayOut)
{
    const std::string TooSoon = "Нельзя установить срок действия пароля, при котором пароль учетной записи, под "
                                "которой выполнен вход, истекает ранее чем через сутки.";
    const std::string ChangeFirst = TooSoon + " Сначала смените свой пароль кнопкой \"Сброс пароля\" в строке "
                                              "своей учетной записи на странице \"Пользователи\".";
    // Not even a new password of his own outlives such a lifetime.
    const std::string UnderADay = TooSoon + " Срок действия пароля должен превышать сутки.";
    const double Day = 86400;
    // The administrator's password is ten days old. A lifetime of 10 days has it expire now, and
    // 10.9 days leaves 0.9 day; both are refused with the hint to change the password first. A
    // lifetime of 0.5 day is shorter than a day even for a new password. A lifetime of 11.5 days
    // leaves 1.5 days and is accepted. A lifetime of 0 means unlimited.
    AdvanceSec(10 * Day); // the administrator's password is ten days old
    ASSERT_EQ(Base().Login("admin", "Adm1n!pass"), curValid);
    OpenPanel([&] {
        const struct {
            double Lifetime; // seconds
            std::string Refusal;
        } Cases[] = {{10 * Day, ChangeFirst}, {10.9 * Day, ChangeFirst}, {0.5 * Day, UnderADay}, {11.5 * Day, ""},
                     {0, ""}};
        // Each lifetime saved, or refused with nothing of the page saved.
        const auto Save = [&](double Lifetime, const std::string &Refusal) {
            SCOPED_TRACE(Lifetime);
            // The lifetime before the attempt, expected back after a refusal.
            const int64_t Saved = Base().Policy().PswdValiditySec();
            Dialogs.Shown.clear();
            FormAdminPanel->SEDurationExpired->setValue(Lifetime);
            // The minimum length is changed along with the lifetime, to show that a refusal saves
            // nothing of the page: it stays at 8.
            FormAdminPanel->SEMinPswdLen->setValue(9);
            FormAdminPanel->ButtonSave->click();
            EXPECT_EQ(Dialogs.ShownOf("message"),
                      Refusal.empty() ? std::vector<std::string>{} : std::vector<std::string>{Refusal});
            EXPECT_EQ(Base().Policy().PswdValiditySec(), Refusal.empty() ? std::llround(Lifetime) : Saved);
            EXPECT_EQ(Base().Policy().MinLength(), Refusal.empty() ? 9 : 8);
            // Put back to 8 so that the next case starts from the same policy.
            Base().Policy().SetMinLength(8);
        };
        for (const auto &C : Cases) Save(C.Lifetime, C.Refusal);
        // The way the refusal names: a new password of his own, then the lifetime.
        Dialogs.Modals = {ChangePassword("Adm1n!pass", "Own#Pass22")};
        Click(Users(), Reset, Admin + 1);
        Save(0.5 * Day, UnderADay);
        Save(5 * Day, "");
    });
    EXPECT_EQ(Base().Login("admin", "Own#Pass22"), curValid);
}

TEST_F(AdminPanelTest, ALifetimeOfADayOrLessIsRefusedWhateverThePasswordsAge)
{
    const std::string UnderADay = "Нельзя установить срок действия пароля, при котором пароль учетной записи, под "
                                  "которой выполнен вход, истекает ранее чем через сутки. Срок действия пароля "
                                  "должен превышать сутки.";
    const double Day = 86400;
    const struct {
        const char *What;
        double ClockMove; // seconds from the moment the password was set
    } Ages[] = {{"set in the same second", 0}, {"set ahead of the clock", -2 * Day}};
    for (const auto &A : Ages) {
        SCOPED_TRACE(A.What);
        AdvanceSec(A.ClockMove);
        ASSERT_EQ(Base().Login("admin", "Adm1n!pass"), curValid);
        OpenPanel([&] {
            // A day itself is refused (Lifetime <= Day), and so is a single second. One second
            // more than a day is accepted.
            for (const double Lifetime : {Day, 1.0, Day + 1}) {
                SCOPED_TRACE(Lifetime);
                Dialogs.Shown.clear();
                FormAdminPanel->SEDurationExpired->setValue(Lifetime);
                FormAdminPanel->ButtonSave->click();
                const bool Refused = Lifetime <= Day;
                EXPECT_EQ(Dialogs.ShownOf("message"),
                          Refused ? std::vector<std::string>{UnderADay} : std::vector<std::string>{});
                // A refusal leaves the default lifetime, and every case puts the default back
                // afterwards.
                EXPECT_EQ(Base().Policy().PswdValiditySec(), Refused ? DefPswdValiditySec : std::llround(Lifetime));
                Base().Policy().SetPswdValiditySec(DefPswdValiditySec);
            }
        });
        // The clock move is undone, so the next age starts from the same clock.
        AdvanceSec(-A.ClockMove);
    }
}

TEST_F(AdminPanelTest, TheTemporaryBlockSaysItHoldsAnAdministratorADayAtMost)
{
    QStringList Notes;
    // Collects every label beside the temporary-block edit, so the note can sit anywhere in that
    // parent.
    for (const QLabel *L : FormAdminPanel->SETempBlockDuration->parentWidget()->findChildren<QLabel *>())
        Notes << L->text();
    EXPECT_TRUE(Notes.contains("Учетная запись администратора блокируется не более чем на сутки"))
        << Notes.join(" | ").toStdString();
}

TEST_F(AdminPanelTest, APolicyNoPasswordCanMeetIsRefusedNamingTheRulesThatConflict)
{
    ASSERT_EQ(Base().Login("admin", "Adm1n!pass"), curValid);
    OpenPanel([&] {
        // At least 20 characters, exactly one of each class.
        FormAdminPanel->SEMinPswdLen->setValue(20);
        for (QComboBox *Rule : {FormAdminPanel->CBRuleUpC, FormAdminPanel->CBRuleLwC, FormAdminPanel->CBRuleDig,
                                FormAdminPanel->CBRuleSpec})
            Rule->setCurrentIndex(rcEq);
        // The history depth is changed as well, to show that a refusal keeps it at 1 while a save
        // takes it to 3.
        FormAdminPanel->SENoRepeatCount->setValue(3);
        // The policy file may not exist yet, so the check is only that it stays absent or keeps
        // its bytes.
        const bool Stored = FileExists(Dir + "pp");
        const TBytes Before = Stored ? ReadFileBytes(Dir + "pp") : TBytes{};
        FormAdminPanel->ButtonSave->click();
        EXPECT_EQ(Dialogs.ShownOf("message"),
                  std::vector<std::string>{"Требования к составу пароля противоречат друг другу, ни один пароль не "
                                           "может им соответствовать:\n"
                                           "Количество символов в пароле, не менее: 20\n"
                                           "Количество заглавных букв, равно: 1\n"
                                           "Количество строчных букв, равно: 1\n"
                                           "Количество цифр, равно: 1\n"
                                           "Количество специальных символов, равно: 1\n"
                                           "Измените одно из этих требований."});
        // Nothing of the page saved, in memory or on disk; the page keeps what was typed.
        EXPECT_EQ(Base().Policy().MinLength(), 8);
        EXPECT_EQ(Base().Policy().UpperCmp(), rcGe);
        EXPECT_EQ(Base().Policy().HistoryDepth(), 1);
        EXPECT_EQ(FileExists(Dir + "pp"), Stored);
        if (Stored) {
            EXPECT_EQ(ReadFileBytes(Dir + "pp"), Before);
        }
        EXPECT_EQ(FormAdminPanel->SEMinPswdLen->value(), 20);

        // One rule changed, and the page is saved.
        Dialogs.Shown.clear();
        // With a minimum of 4, the rules no longer conflict, and the whole page is saved, history
        // depth included.
        FormAdminPanel->SEMinPswdLen->setValue(4);
        FormAdminPanel->ButtonSave->click();
        EXPECT_TRUE(Dialogs.ShownOf("message").empty());
        EXPECT_EQ(PswdPolicyRecFromBytes(ReadFileBytes(Dir + "pp").data()).MinLength, 4);
        EXPECT_EQ(Base().Policy().HistoryDepth(), 3);
    });
}

TEST_F(AdminPanelTest, ARoleChangeTheRoleFilesWillNotKeepIsSaid)
{
    const std::vector<std::string> NotSaved = {
        "Изменение ролей не будет сохранено: файлы ролей в папке данных повреждены."};
    OpenPanel([&] {
        Dialogs.Shown.clear();
        // With sound role files, blocking the role in row 3 shows no message.
        Click(Roles(), 1, 3);
        EXPECT_TRUE(Dialogs.Shown.empty());
    });
    FreeUserBase();
    // The role files are replaced by a set that fails its check, and the base is started again
    // from them.
    WriteDataFile("rolsh", "\nx\n\n\n"); // a whole set that fails its check
    StartUserBase(LoginLabel.get());
    OpenPanel([&] {
        Dialogs.Shown.clear();
        // The block still takes effect in memory, but the user is told it will not be saved.
        // Deleting a role is told the same.
        Click(Roles(), 1, 3);
        EXPECT_TRUE(Base().RoleAt(2)->Blocked());
        EXPECT_EQ(Dialogs.ShownOf("message"), NotSaved);
        Dialogs.Shown.clear();
        Dialogs.Modals = {[](QDialog &) { FormDelRole->ButtonApply->click(); }};
        Click(Roles(), 2, 3);
        EXPECT_EQ(Dialogs.ShownOf("message"), NotSaved);
    });
}

TEST_F(AdminPanelTest, UnlimitedColumnSwitchesOnALeftClick)
{
    OpenPanel([&] {
        ASSERT_TRUE(Account(0).UseAccExpired());
        // A press alone switches the cell. The full click that follows switches it back once, so a
        // release adds nothing.
        QTest::mousePress(Users().viewport(), Qt::LeftButton, {}, Users().CellRect(Unlimited, 1).center());
        EXPECT_FALSE(Account(0).UseAccExpired());
        EXPECT_EQ(Users().Cell(Unlimited, 1), "1");
        QTest::mouseClick(Users().viewport(), Qt::LeftButton, {}, Users().CellRect(Unlimited, 1).center());
        EXPECT_TRUE(Account(0).UseAccExpired());
        EXPECT_EQ(Users().Cell(Unlimited, 1), "0");
        // The status follows: an expiry now in the past shows at once.
        Account(0).SetAccExpiry(EncodeDateTime(2026, 1, 1));
        FormAdminPanel->FillUsers();
        EXPECT_EQ(Users().Cell(7, 1), "Истекла");
        Click(Users(), Unlimited, 1);
        EXPECT_EQ(Users().Cell(7, 1), "Активная");
        EXPECT_EQ(Users().Cell(10, 1), "01.01.9999 00:00:00");
        // Other buttons, other columns and system users are left alone.
        QTest::mouseClick(Users().viewport(), Qt::RightButton, {}, Users().CellRect(Unlimited, 2).center());
        Click(Users(), 10, 2);
        EXPECT_TRUE(Account(1).UseAccExpired());
        ASSERT_FALSE(Account(Sys).UseAccExpired());
        // A system user's switch ignores clicks.
        Click(Users(), Unlimited, Sys + 1);
        EXPECT_FALSE(Account(Sys).UseAccExpired());
    });
}

TEST_F(AdminPanelTest, EditorOpensFromItsButtonsAndTheGridFollows)
{
    OpenPanel([&] {
        // Edit on row 2 opens the editor for the Engineer, and the block applied there shows in
        // the grid at once.
        Dialogs.Modals = {[](QDialog &) {
            EXPECT_EQ(FormAddEditUser->windowTitle().toStdString(), "Редактировать учетную запись");
            EXPECT_EQ(FormAddEditUser->EditLogin->text().toStdString(), "Engineer");
            FormAddEditUser->CheckGroupBlockItem[0]->click();
            FormAddEditUser->ButtonApply->click();
        }};
        Click(Users(), Edit, 2);
        EXPECT_EQ(Users().Cell(7, 2), "Заблокирована");

        // ToolButton1 opens the editor for a new account. Its temporary-password button opens the
        // password dialog, handled by the second handler, before Apply. The new account is index
        // 4, row 5, and it is inactive because its password is temporary.
        Dialogs.Modals = {[](QDialog &) {
                              EXPECT_EQ(FormAddEditUser->windowTitle().toStdString(), "Создать учетную запись");
                              FormAddEditUser->EditLogin->setText("petrov");
                              FormAddEditUser->ComboBoxRole->setCurrentIndex(0);
                              FormAddEditUser->ButtonTempPassword->click();
                              FormAddEditUser->ButtonApply->click();
                          },
                          [](QDialog &) {
                              FormChangePswd->EditNewPswd1->setText("Petr0v!pw");
                              FormChangePswd->EditNewPswd2->setText("Petr0v!pw");
                              FormChangePswd->ButtonSave->click();
                          }};
        FormAdminPanel->ToolButton1->click();
        ASSERT_EQ(Base().UserCount(), 5);
        EXPECT_EQ(Users().RowCount(), 6);
        EXPECT_EQ(Users().Cell(5, 5), "petrov");
        EXPECT_EQ(Users().Cell(7, 5), "Неактивная");
    });
}

TEST_F(AdminPanelTest, RoleButtons)
{
    OpenPanel([&] {
        ASSERT_EQ(Roles().RowCount(), 5);
        EXPECT_EQ(Roles().Cell(3, 1), "SysUser");
        EXPECT_EQ(Roles().Cell(4, 3), "роль оператора");
        EXPECT_EQ(Roles().Cell(4, 0), "Описание");
        // Rows 1 and 2 hold the two built-in roles, and all three of their buttons are greyed.
        // Rows 3 and 4 have no greyed button.
        for (int Row = 1; Row <= 4; ++Row)
            for (int C = 0; C <= 2; ++C) EXPECT_EQ(Greyed(Roles(), C, Row), Row <= 2) << Row << C;
        EXPECT_EQ(Image(Roles(), 0, 3), imgEdit);
        EXPECT_EQ(Image(Roles(), 2, 3), imgDelete);

        Click(Roles(), 1, 3);
        EXPECT_TRUE(Base().RoleAt(2)->Blocked());
        EXPECT_EQ(Image(Roles(), 1, 3), imgBlocked);
        // Greyed: the administrator role is neither blocked nor deleted.
        Click(Roles(), 1, 2);
        Click(Roles(), 2, 2);
        EXPECT_FALSE(Base().RoleAt(1)->Blocked());
        EXPECT_EQ(Dialogs.Shown.size(), 1u);

        // Deleting "operator" moves its account to "engineer", in both grids.
        Dialogs.Modals = {[](QDialog &) {
            EXPECT_EQ(FormDelRole->windowTitle().toStdString(), "Удаление роли \"operator\"");
            FormDelRole->ButtonApply->click();
        }};
        // Deleting operator removes its row, so engineer moves up into row 3, and the operator
        // account in users row 1 now shows engineer.
        Click(Roles(), 2, 3);
        EXPECT_EQ(Roles().RowCount(), 4);
        EXPECT_EQ(Roles().Cell(3, 3), "engineer");
        EXPECT_EQ(Users().Cell(6, 1), "engineer");
        // The edit button does nothing.
        Dialogs.Shown.clear();
        Click(Roles(), 0, 3);
        EXPECT_TRUE(Dialogs.Shown.empty());
    });
}

TEST_F(AdminPanelTest, PolicyPageLoadsShowsDurationsAndSaves)
{
    OpenPanel([&] {
        TFormAdminPanel &P = *FormAdminPanel;
        // The defaults: history depth 1 to 10, minimum length 8, and fail limit 5. The hints show
        // a password lifetime of 7776000 s as "3 мес", a temporary password lifetime of 5 days,
        // and a 5-minute temporary block.
        EXPECT_EQ(P.SENoRepeatCount->minimum(), 1);
        EXPECT_EQ(P.SENoRepeatCount->maximum(), 10);
        EXPECT_EQ(P.SEMinPswdLen->value(), 8);
        EXPECT_EQ(P.SEPswdFailCount->value(), 5);
        EXPECT_EQ(P.LabelDurationExpiredStr->text().toStdString(), "= 3 мес ");
        EXPECT_EQ(P.LabelActivationExpiredHint->text().toStdString(), "= 5 сут ");
        EXPECT_EQ(P.LabelTempBlockDurationStr->text().toStdString(), "= 5 мин ");
        EXPECT_EQ(P.EditDigitMask->text().toStdString(), "1234567890");
        EXPECT_EQ(P.CBRuleUpC->count(), 5);
        EXPECT_EQ(P.CBRuleUpC->itemText(3).toStdString(), "<");

        // Negative values are raised to 0; durations show their hints.
        const struct {
            QDoubleSpinBox *Edit;
            QLabel *Hint;
            const char *Zero;
        } Durations[] = {{P.SEDurationExpired, P.LabelDurationExpiredStr, "Срок действия пароля не ограничен"},
                         {P.SEActivationExpired, P.LabelActivationExpiredHint,
                          "Срок действия временного пароля не ограничен"},
                         {P.SETempBlockDuration, P.LabelTempBlockDurationStr, "Учетная запись не блокируется"}};
        for (const auto &D : Durations) {
            D.Edit->setValue(59);
            EXPECT_EQ(D.Hint->text().toStdString(), "= 59 с");
            // A negative value is raised to 0, and the hint then shows the text for "no limit"
            // instead of a duration.
            D.Edit->setValue(-5);
            EXPECT_EQ(D.Edit->value(), 0);
            EXPECT_EQ(D.Hint->text().toStdString(), D.Zero);
        }
        for (QSpinBox *Edit : {P.SEMinPswdLen, P.SEPswdFailCount, P.SERepeatCharSequence, P.SEUpC, P.SELwC, P.SEDig,
                               P.SESpec}) {
            Edit->setValue(-3);
            EXPECT_EQ(Edit->value(), 0);
        }

        // Defaults are only put into the edits until saved.
        P.EditDigitMask->setText("7");
        P.ButtonDefDigit->click();
        EXPECT_EQ(P.EditDigitMask->text().toStdString(), "1234567890");
        P.ButtonDefSpecSymb->click();
        EXPECT_EQ(P.EditSpecSymbMask->text().toStdString(), DefSpecialSet);
        EXPECT_EQ(Base().Policy().SpecialSet(), DefSpecialSet);

        P.SENoRepeatCount->setValue(3);
        P.SEMinPswdLen->setValue(10);
        P.SEPswdFailCount->setValue(3);
        P.SETempBlockDuration->setValue(600);
        P.SEDurationExpired->setValue(86400);
        P.SERepeatCharSequence->setValue(2);
        // On save, an empty set becomes the default set. The digit set "1a2b3c3" becomes "123":
        // letters and the repeated 3 are dropped. "XyZ" becomes "xyz".
        P.EditUpperCaseMask->clear();
        P.EditDigitMask->setText("1a2b3c3");
        P.EditLwCMask->setText("XyZ");
        P.CBRuleDig->setCurrentIndex(rcEq);
        P.SEDig->setValue(2);
        P.CheckBoxSpecSymb1st->setChecked(true);
        P.ButtonSave->click();
    });
    const TPswdPolicy &Policy = Base().Policy();
    EXPECT_EQ(Policy.HistoryDepth(), 3);
    EXPECT_EQ(Policy.MinLength(), 10);
    EXPECT_EQ(Policy.FailLimit(), 3);
    EXPECT_EQ(Policy.TempBlockSec(), 600);
    EXPECT_EQ(Policy.PswdValiditySec(), 86400);
    // Zero because the activation edit was lowered to 0 above; UpperCount is 0 for the same
    // reason.
    EXPECT_EQ(Policy.TempPswdValiditySec(), 0);
    EXPECT_EQ(Policy.MaxRepeat(), 2);
    EXPECT_EQ(Policy.UpperSet(), DefUpperSet); // emptied: the default set
    EXPECT_EQ(Policy.DigitSet(), "123");       // the digits only
    EXPECT_EQ(Policy.LowerSet(), "xyz");
    EXPECT_EQ(Policy.DigitCmp(), rcEq);
    EXPECT_EQ(Policy.DigitCount(), 2);
    EXPECT_EQ(Policy.UpperCount(), 0);
    EXPECT_TRUE(Policy.SpecialFirstAllowed());
    EXPECT_FALSE(Policy.CyrillicAllowed());

    // The next showing loads what was saved.
    OpenPanel([] {
        EXPECT_EQ(FormAdminPanel->EditDigitMask->text().toStdString(), "123");
        EXPECT_EQ(FormAdminPanel->LabelDurationExpiredStr->text().toStdString(), "= 1 сут ");
    });
}

TEST_F(AdminPanelTest, PolicyPageRunsTopToBottomWithTheDefaultSetsAsHints)
{
    TFormAdminPanel &P = *FormAdminPanel;
    // Each empty set edit shows its default set as a placeholder.
    EXPECT_EQ(P.EditUpperCaseMask->placeholderText().toStdString(), DefUpperSet);
    EXPECT_EQ(P.EditLwCMask->placeholderText().toStdString(), DefLowerSet);
    EXPECT_EQ(P.EditDigitMask->placeholderText().toStdString(), DefDigitSet);
    EXPECT_EQ(P.EditSpecSymbMask->placeholderText().toStdString(), "!@#$%^&*");
    P.PageControlAdmin->setCurrentWidget(P.TabPswdPolicy);
    P.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&P));
    // In the order of the policy's values, each below the one before.
    const QWidget *Order[] = {P.SENoRepeatCount,      P.SEMinPswdLen,       P.SEDurationExpired,
                              P.SEActivationExpired,  P.SEPswdFailCount,    P.SETempBlockDuration,
                              P.CheckBoxCyrillic,     P.SERepeatCharSequence, P.EditUpperCaseMask,
                              P.CBRuleUpC,            P.EditLwCMask,        P.CBRuleLwC,
                              P.EditDigitMask,        P.CBRuleDig,          P.EditSpecSymbMask,
                              P.CBRuleSpec,           P.CheckBoxSpecSymb1st, P.ButtonSave};
    int Above = -1;
    for (const QWidget *W : Order) {
        // Tops are taken in the tab's coordinates. Equal tops pass, so widgets on one row keep the
        // order too.
        const int Top = W->mapTo(P.TabPswdPolicy, QPoint(0, 0)).y();
        EXPECT_GE(Top, Above) << W->metaObject()->className() << " " << W->objectName().toStdString();
        Above = Top;
    }
    P.hide();
}

TEST_F(AdminPanelTest, AccessPageShowsTheGrantsOfEachGroup)
{
    OpenPanel([] {
        // With no access group defined, the access page has no grid.
        EXPECT_TRUE(FormAdminPanel->ScrollBoxAccess->widget()->findChildren<TAdminGrid *>().isEmpty());
    });
    AddAccessGroup("valves", "Клапаны");
    // An object joins a group's list when it is registered again under the group's name.
    for (const char *Tag : {"open", "close"}) {
        AddAccessObj(Tag, std::string("Объект ") + Tag, "valves");
        AddAccessObj(Tag, std::string("Объект ") + Tag, "valves");
    }
    GrantAccess("close", "engineer");
    GrantAccess("open", "operator");
    OpenPanel([&] {
        QWidget *Holder = FormAdminPanel->ScrollBoxAccess->widget();
        auto *Panel = Holder->findChild<QWidget *>("PanelGroup1");
        ASSERT_NE(Panel, nullptr);
        EXPECT_EQ(Holder->findChildren<TAdminGrid *>().size(), 1);
        EXPECT_EQ(Panel->findChild<QLabel *>()->text().toStdString(), "Клапаны");
        TAdminGrid &Grid = *Panel->findChild<TAdminGrid *>();
        // One column for the objects plus one per role. A role's column is its index plus one, so
        // operator (index 2) is column 3 and engineer is column 4.
        ASSERT_EQ(Grid.columnCount(), Base().RoleCount() + 1);
        EXPECT_EQ(Grid.Cell(0, 0), "Объект доступа \\ Роль");
        EXPECT_EQ(Grid.Cell(3, 0), "operator");
        ASSERT_EQ(Grid.RowCount(), 3);
        EXPECT_EQ(Grid.Cell(0, 1), "Объект open");
        const int Operator = 3, Engineer = 4;
        EXPECT_EQ(Grid.Cell(Operator, 1), "1");
        EXPECT_EQ(Grid.Cell(Engineer, 1), "0");
        EXPECT_EQ(Grid.Cell(Operator, 2), "0");
        EXPECT_EQ(Grid.Cell(Engineer, 2), "1");
        // Read-only: a click changes nothing.
        Click(Grid, Operator, 2);
        EXPECT_EQ(Grid.Cell(Operator, 2), "0");
        // Access object 1 is "close", and operator (role 2) still lacks it after the click.
        EXPECT_FALSE(Base().RoleAt(2)->HasAccess(Base().AccessObjAt(1)->ID()));
    });
}

TEST_F(AdminPanelTest, TextsOfTheUserBaseWithMarkupAreShownAsTyped)
{
    // The new account is index 4, row 5, and its login is shown exactly as typed.
    AddUser(MarkupText, "Boss1!pass", "", "operator");
    AddAccessGroup("valves", "<i>Клапаны</i>");
    // Registered again, the object joins the group, whose panel then shows.
    AddAccessObj("open", "<u>Открыть</u>", "valves");
    AddAccessObj("open", "<u>Открыть</u>", "valves");
    OpenPanel([] {
        EXPECT_EQ(Users().Cell(5, 5), MarkupText);
        QWidget *Holder = FormAdminPanel->ScrollBoxAccess->widget();
        ASSERT_NE(Holder->findChild<QLabel *>(), nullptr);
        EXPECT_EQ(Holder->findChild<QLabel *>()->text().toStdString(), "<i>Клапаны</i>");
        // No label of the panel treats these texts as markup.
        EXPECT_TRUE(LabelsTakenForMarkup(*FormAdminPanel).empty());
    });
}

TEST_F(AdminPanelTest, AdministratorsWorkSurvivesARestartAndNobodyStaysLoggedIn)
{
    // The login dialog comes first, then the panel. The block and the policy saved there must
    // still be in place after the restart.
    Dialogs.Modals = {TypeLogin("admin", "Adm1n!pass"), [&](QDialog &Panel) {
                          EXPECT_EQ(&Panel, FormAdminPanel);
                          EXPECT_EQ(Base().CurUserIndex(), Admin);
                          Click(Users(), Block, 1);
                          FormAdminPanel->SEMinPswdLen->setValue(12);
                          FormAdminPanel->ButtonSave->click();
                          FormAdminPanel->reject();
                      }};
    QTest::mouseClick(Label, Qt::LeftButton);
    // Closing the panel opened from the label logs the administrator out.
    EXPECT_EQ(Base().CurUserIndex(), -1);
    EXPECT_EQ(Label->text().toStdString(), "Войти");
    Restart(LoginLabel.get());
    EXPECT_TRUE(Base().UserAt(UserOperator)->IsBlocked());
    EXPECT_EQ(Base().Policy().MinLength(), 12);
    EXPECT_EQ(Base().UserAt(Admin)->GetLogin(), "admin");
}

TEST_F(AdminPanelTest, EveryChangeOfThePanelIsOnDiskAtOnce)
{
    OpenPanel([&] {
        const struct {
            const char *What;
            std::function<void()> Change;
        } Changes[] = {
            {"block", [&] { Click(Users(), Block, 1); }},
            {"temporary block",
             [&] {
                 Dialogs.Modals = {[](QDialog &) { FormTempBlock->ButtonApply->click(); }};
                 Click(Users(), TempBlock, 2);
             }},
            {"temporary block lifted",
             [&] {
                 Dialogs.Answers = {true};
                 Click(Users(), TempBlock, 2);
             }},
            {"unlimited", [&] { Click(Users(), Unlimited, 1); }},
            {"edit",
             [&] {
                 Dialogs.Modals = {[](QDialog &) {
                     FormAddEditUser->CheckGroupBlockItem[0]->click();
                     FormAddEditUser->ButtonApply->click();
                 }};
                 Click(Users(), Edit, 2);
             }},
            {"delete",
             [&] {
                 Dialogs.Answers = {true};
                 Click(Users(), Delete, 2);
             }},
        };
        const auto Same = [](const std::vector<TUserRecord> &A, const std::vector<TUserRecord> &B) {
            return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), UserRecordsEqual);
        };
        for (const auto &C : Changes) {
            SCOPED_TRACE(C.What);
            // The clock moves a second before each change, and each change is checked to have
            // altered the stored accounts and to match memory.
            AdvanceSec(1);
            const std::vector<TUserRecord> Before = StoredAccounts();
            C.Change();
            EXPECT_TRUE(StoredAsInMemory());
            EXPECT_FALSE(Same(StoredAccounts(), Before)); // the change was one
        }

        // The policy when it is saved, the roles when one is blocked.
        FormAdminPanel->SEMinPswdLen->setValue(12);
        FormAdminPanel->ButtonSave->click();
        EXPECT_EQ(PswdPolicyRecFromBytes(ReadFileBytes(Dir + "pp").data()).MinLength, 12);
        Click(Roles(), 1, 3);
        ASSERT_TRUE(Base().RoleAt(2)->Blocked());
        const TBytes Roles = ReadFileBytes(Dir + "rols");
        // The role file holds 4 records of RoleRecSize bytes. The third one, at offset 2 *
        // RoleRecSize, is role 2, the one just blocked.
        ASSERT_EQ(Roles.size(), 4 * RoleRecSize);
        EXPECT_TRUE(RoleRecFromBytes(Roles.data() + 2 * RoleRecSize).Blocked);
    });
}

TEST_F(AdminPanelTest, AChangeThatCannotBeSavedIsSaidSoAndOnlyABlockHolds)
{
    // File errors reach UI.Messages. NotSaved checks that exactly one such message was shown and
    // clears the list for the next check.
    TFakeCoreUI UI; // file errors reach the user through the program's own message box
    const auto Contents = [this](const char *Name) {
        return FileExists(Dir + Name) ? ReadFileBytes(Dir + Name) : TBytes{};
    };
    const TBytes Accounts = Contents("udb"), Policy = Contents("pp");
    const auto NotSaved = [&UI] {
        const bool Said = UI.Messages.size() == 1 && UI.Messages[0].rfind("Изменение не сохранено: ", 0) == 0;
        UI.Messages.clear();
        return Said;
    };
    OpenPanel([&] {
        // A size limit of 100 bytes lets no record be written until it goes out of scope at the
        // end of the panel's handler.
        const TFileSizeLimit FullDisk(100); // no record fits
        // A block holds in this copy; lifting it again is taken back.
        Click(Users(), Block, 1);
        EXPECT_TRUE(NotSaved());
        EXPECT_TRUE(Account(0).IsBlocked());
        Click(Users(), Block, 1);
        EXPECT_TRUE(NotSaved());
        EXPECT_TRUE(Account(0).IsBlocked());
        EXPECT_EQ(Users().Cell(7, 1), "Заблокирована");
        // A temporary block holds too, and its dialog stays for another try.
        Dialogs.Modals = {[&](QDialog &Window) {
            FormTempBlock->ButtonApply->click();
            EXPECT_TRUE(NotSaved());
            EXPECT_NE(Window.result(), QDialog::Accepted);
        }};
        Click(Users(), TempBlock, 2);
        EXPECT_TRUE(Account(1).IsTempBlocked());
        // A deletion not saved leaves the account.
        Dialogs.Answers = {true};
        Click(Users(), Delete, 2);
        EXPECT_TRUE(NotSaved());
        EXPECT_EQ(Base().UserCount(), 4);
        EXPECT_EQ(Account(1).GetLogin(), "Engineer");
        // A policy not saved does not hold.
        FormAdminPanel->PageControlAdmin->setCurrentWidget(FormAdminPanel->TabPswdPolicy);
        // A policy that cannot be saved is not applied, so the fail limit stays at 5, and both
        // files keep their old bytes.
        FormAdminPanel->SEPswdFailCount->setValue(9);
        FormAdminPanel->ButtonSave->click();
        EXPECT_TRUE(NotSaved());
        EXPECT_EQ(Base().Policy().FailLimit(), 5);
        EXPECT_EQ(Contents("udb"), Accounts);
        EXPECT_EQ(Contents("pp"), Policy);
    });
    // With room again, the blocks held are written at the exit.
    Restart(LoginLabel.get());
    EXPECT_TRUE(UI.Messages.empty());
    EXPECT_TRUE(Account(0).IsBlocked());
    EXPECT_TRUE(Account(1).IsTempBlocked());
    EXPECT_EQ(Base().Policy().FailLimit(), 5);
}
