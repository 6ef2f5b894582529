/*
 * Tests the temporary-block dialog. ShowFor takes a user index and opens the dialog modally,
 * showing that user's login and a proposed end moment. Apply writes the picker's moment to the
 * account, and Cancel leaves the account as it was. The fixture runs the handlers in
 * Dialogs.Modals inside each modal showing and records what opened in Dialogs.Shown, so each test
 * queues its handler before calling ShowFor.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <climits>

#include "AccessWindowsFixture.h"
#include "PlainText.h"
#include "fDTPicker.h"

namespace {

using TempBlockDialogTest = TAccessWindowsFixture;

} // namespace

TEST_F(TempBlockDialogTest, TheDialogAndItsDefaults)
{
    ASSERT_NE(FormTempBlock, nullptr);
    EXPECT_EQ(FormTempBlock->windowTitle().toStdString(), "Временная блокировка");
    EXPECT_FALSE(FormTempBlock->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(FormTempBlock->LabelTempBlock->text().toStdString(), "Срок действия временной блокировки");
    EXPECT_EQ(FormTempBlock->ButtonApply->text().toStdString(), "Применить");
    EXPECT_EQ(FormTempBlock->ButtonCancel->text().toStdString(), "Отмена");
    EXPECT_EQ(FormTempBlock->DTPickerTempBlock->displayFormat().toStdString(), "dd.MM.yyyy HH:mm:ss");
    EXPECT_TRUE(FormTempBlock->DTPickerTempBlock->calendarPopup());
    // Empty until set.
    EXPECT_EQ(FormTempBlock->DTPickerTempBlock->text().trimmed().toStdString(), "");

    // An index outside the list opens nothing.
    FormTempBlock->ShowFor(Base().UserCount());
    // UserCount() and -1 lie just outside the valid range 0..UserCount()-1, so neither may open
    // the dialog, and Dialogs.Shown stays empty.
    FormTempBlock->ShowFor(-1);
    EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(TempBlockDialogTest, ApplyingUntouchedBlocksForThePolicysDuration)
{
    Clock = EncodeDateTime(2026, 3, 14, 10, 0, 0, 700); // whole seconds count
    Dialogs.Modals = {[](QDialog &) {
        EXPECT_EQ(FormTempBlock->LabelLogin->text().toStdString(), "Operator");
        // The proposal is the clock plus the policy's block with the milliseconds dropped:
        // 10:00:00.700 plus 300 s shows as 10:05:00.
        EXPECT_EQ(FormTempBlock->DTPickerTempBlock->text().toStdString(), "14.03.2026 10:05:00");
        FormTempBlock->ButtonApply->click();
    }};
    FormTempBlock->ShowFor(0);
    EXPECT_EQ(Dialogs.Shown, std::vector<std::string>{"modal: Временная блокировка"});
    // The stored moment must equal the whole-second value, and a login with the right password now
    // reports curTempBlocked.
    EXPECT_DOUBLE_EQ(Base().UserAt(0)->TempBlockUntil(), EncodeDateTime(2026, 3, 14, 10, 5, 0));
    EXPECT_EQ(Base().Login("Operator", "5870"), curTempBlocked);
    EXPECT_EQ(FormTempBlock->result(), QDialog::Accepted);

    // A moment of one's own choice; Cancel changes nothing.
    Base().Policy().SetTempBlockSec(60);
    Dialogs.Modals = {[](QDialog &) {
        EXPECT_EQ(FormTempBlock->LabelLogin->text().toStdString(), "Engineer");
        FormTempBlock->DTPickerTempBlock->setDateTime(QDateTime(QDate(2026, 4, 1), QTime(8, 30, 15)));
        FormTempBlock->ButtonCancel->click();
    }};
    FormTempBlock->ShowFor(1);
    EXPECT_DOUBLE_EQ(Base().UserAt(1)->TempBlockUntil(), 0);
    Dialogs.Modals = {[](QDialog &) {
        // The cancelled choice of 08:30:15 is not carried over: the picker proposes again, now
        // 10:00:00 plus the 60 s set above.
        EXPECT_EQ(FormTempBlock->DTPickerTempBlock->text().toStdString(), "14.03.2026 10:01:00");
        FormTempBlock->DTPickerTempBlock->setDateTime(QDateTime(QDate(2026, 4, 1), QTime(8, 30, 15)));
        FormTempBlock->ButtonApply->click();
    }};
    FormTempBlock->ShowFor(1);
    EXPECT_DOUBLE_EQ(Base().UserAt(1)->TempBlockUntil(), EncodeDateTime(2026, 4, 1, 8, 30, 15));
}

TEST_F(TempBlockDialogTest, TheLongestBlockEndsAtTheFarDate)
{
    Base().Policy().SetTempBlockSec(INT64_MAX);
    Dialogs.Modals = {[](QDialog &) {
        // INT64_MAX seconds is past any representable date, so the proposal is capped at
        // 01.01.9999 00:00:00.
        EXPECT_EQ(FormTempBlock->DTPickerTempBlock->text().toStdString(), "01.01.9999 00:00:00");
        FormTempBlock->ButtonApply->click();
    }};
    FormTempBlock->ShowFor(0);
    EXPECT_DOUBLE_EQ(Base().UserAt(0)->TempBlockUntil(), EncodeDateTime(9999, 1, 1));
    EXPECT_EQ(Base().Login("Operator", "5870"), curTempBlocked);
    // On disk at once.
    EXPECT_TRUE(StoredAsInMemory());
}

TEST_F(TempBlockDialogTest, ALoginWithMarkupIsShownAsTyped)
{
    const int32_t Boss = AddUser(MarkupText, "Boss1!pass", "", "operator");
    Dialogs.Modals = {[](QDialog &) {
        EXPECT_EQ(FormTempBlock->LabelLogin->text().toStdString(), MarkupText);
        EXPECT_TRUE(LabelsTakenForMarkup(*FormTempBlock).empty());
    }};
    FormTempBlock->ShowFor(Boss);
    EXPECT_EQ(Dialogs.Shown.size(), 1u);
}
