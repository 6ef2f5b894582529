/*
 * Drives the password dialog FormChangePswd through the access-window fixture and checks it end to
 * end. The areas covered are titles and enabled edits per mode, the twelve policy rule labels and
 * their wrapping, and red marking of broken rules while typing. Also covered are the generator,
 * the order of checks on Save, the byte limit, crash-consistent writes, blocking after wrong
 * current passwords, and that a typed password leaves nothing in undo history or the clipboard.
 * Every run goes through Open, which queues one modal action in Dialogs.Modals and then calls
 * ShowFor, so the action runs while the dialog is modal. The dialog object persists between runs,
 * so a test can check what an earlier showing left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QtTest/QTest>

#include "AccessWindowsFixture.h"
#include "DiskWatch.h"
#include "FakeCoreUI.h"
#include "FileSizeLimit.h"
#include "uPswdHash.h"

namespace {

// Compared exactly with each rule label's WindowText colour, so only pure red counts as a broken
// rule.
const QColor Red(255, 0, 0);

class PasswordDialogTest : public TAccessWindowsFixture {
protected:
    // The rule lines shown red, by number.
    static std::vector<size_t> RedRules()
    {
        // Collected in ascending label order, so results compare directly with literals such as
        // {0, 2, 6, 8}.
        std::vector<size_t> Red;
        for (size_t K = 0; K < FormChangePswd->RuleLabels.size(); ++K)
            if (FormChangePswd->RuleLabels[K]->palette().color(QPalette::WindowText) == ::Red) Red.push_back(K);
        return Red;
    }
    // Opens the dialog for the account in Mode and runs Act in it; gives the result.
    int Open(int32_t Index, TFormChngPswdMode Mode, std::function<void()> Act)
    {
        // Replaces any queued action with one that ignores its QDialog argument, since Act reaches
        // the dialog through FormChangePswd.
        Dialogs.Modals = {[Act](QDialog &) { Act(); }};
        // The value is what ShowFor returns, which the tests compare with QDialog::Accepted or
        // QDialog::Rejected.
        return FormChangePswd->ShowFor(Index, Mode);
    }
    // Uses setText rather than key events, so it fills the confirmation edit even though pasting
    // into it is refused.
    static void Fill(const char *Old, const char *New1, const char *New2)
    {
        FormChangePswd->EditOldPswd->setText(QString::fromUtf8(Old));
        FormChangePswd->EditNewPswd1->setText(QString::fromUtf8(New1));
        FormChangePswd->EditNewPswd2->setText(QString::fromUtf8(New2));
    }
    // Only the "message" entries recorded by Dialogs; tests clear Dialogs.Shown first when they
    // count them.
    std::vector<std::string> Messages() const { return Dialogs.ShownOf("message"); }
};

} // namespace

TEST_F(PasswordDialogTest, ModesAndRuleLines)
{
    ASSERT_NE(FormChangePswd, nullptr);
    // Before any Open the dialog already carries the change-mode title.
    EXPECT_EQ(FormChangePswd->windowTitle().toStdString(), "Сменить пароль");
    EXPECT_FALSE(FormChangePswd->windowFlags() & Qt::WindowCloseButtonHint);
    // The generator length defaults to 10 characters.
    EXPECT_EQ(FormChangePswd->SpinEditGenPswd->value(), 10);
    EXPECT_EQ(FormChangePswd->BitBtnGenPswd->text().toStdString(), "Сгенерировать пароль");
    EXPECT_EQ(FormChangePswd->BitBtn1->toolTip().toStdString(), "Вкл./выкл. отображение пароля");
    EXPECT_EQ(FormChangePswd->LabelPswdPolicyRule->text().toStdString(), "Требования к составу пароля");
    std::string Description;
    // The policy's own description is the reference the concatenated rule labels must reproduce.
    Base().Policy().GetDescription(Description);
    for (TFormChngPswdMode Mode : {TFormChngPswdMode::cfmReset, TFormChngPswdMode::cfmChange}) {
        const bool Reset = Mode == TFormChngPswdMode::cfmReset;
        Open(UserEngineer, Mode, [&] {
            EXPECT_EQ(FormChangePswd->windowTitle().toStdString(),
                      Reset ? "Установить временный пароль" : "Сменить пароль");
            // The current-password edit is enabled only in change mode; a reset needs no current
            // password.
            EXPECT_EQ(FormChangePswd->EditOldPswd->isEnabled(), !Reset);
            EXPECT_EQ(FormChangePswd->EditLogin->text().toStdString(), "Engineer");
            EXPECT_FALSE(FormChangePswd->EditLogin->isEnabled());
            // Twelve lines, in order, none red yet.
            ASSERT_EQ(FormChangePswd->RuleLabels.size(), 12u);
            // In the 16-pixel font of the dialog's labels, each line within the dialog.
            for (QLabel *L : FormChangePswd->RuleLabels) {
                EXPECT_EQ(L->font().pixelSize(), 16) << L->text().toStdString();
                // Each line of a wrapped label is checked on its own, so a label may be taller
                // than one line but never wider than the dialog.
                for (const QString &Line : L->text().split('\n'))
                    EXPECT_LT(L->fontMetrics().horizontalAdvance(Line), FormChangePswd->width()) << Line.toStdString();
            }
            // Long lines are wrapped to the dialog's width.
            QString Shown;
            for (QLabel *L : FormChangePswd->RuleLabels) Shown += L->text() + "\n";
            // Blanks and newlines are stripped from both sides, so the comparison ignores where
            // wrapping broke lines but still requires every character in the same order.
            EXPECT_EQ(Shown.remove(' ').remove('\n'), QString::fromStdString(Description).remove(' ').remove('\n'));
            EXPECT_TRUE(RedRules().empty());
        });
    }
    // A policy change shows at the next showing, on the same labels.
    QLabel *First = FormChangePswd->RuleLabels[0];
    // The policy is changed between showings; the first label must be the same object with updated
    // text.
    Base().Policy().SetMinLength(12);
    Open(0, TFormChngPswdMode::cfmChange, [&] {
        EXPECT_EQ(FormChangePswd->RuleLabels[0], First);
        EXPECT_EQ(First->text().toStdString(), "Количество символов в пароле, не менее: 12");
    });
}

TEST_F(PasswordDialogTest, EveryLabelShowsItsWholeText)
{
    for (TFormChngPswdMode Mode : {TFormChngPswdMode::cfmReset, TFormChngPswdMode::cfmChange}) {
        Open(UserEngineer, Mode, [&] {
            // Laid out as on screen.
            FormChangePswd->show();
            const QList<QLabel *> Labels = FormChangePswd->findChildren<QLabel *>();
            // Twelve rule labels plus at least six other labels on the dialog.
            ASSERT_GE(Labels.size(), 6 + 12);
            for (const QLabel *L : Labels) {
                const QFontMetrics M(L->font());
                for (const QString &Line : L->text().split('\n'))
                    EXPECT_GE(L->contentsRect().width(), M.horizontalAdvance(Line))
                        << L->objectName().toStdString() << " \"" << Line.toStdString() << "\"";
            }
            // The edits of the rows still stand in one column.
            const int Left = FormChangePswd->EditLogin->mapTo(FormChangePswd, QPoint()).x();
            // Each password edit must start at the same x as the login edit, in dialog
            // coordinates.
            for (const QLineEdit *E : {FormChangePswd->EditOldPswd, FormChangePswd->EditNewPswd1,
                                       FormChangePswd->EditNewPswd2})
                EXPECT_EQ(E->mapTo(FormChangePswd, QPoint()).x(), Left);
            FormChangePswd->hide();
        });
    }
}

TEST_F(PasswordDialogTest, LongLinesBreakAfterTheirColonAndFitTheWidth)
{
    // Application font metrics, not the labels' 16-pixel font, so the widths 1000 and 220 are in
    // this font's pixels.
    const QFontMetrics M(QApplication::font());
    const QString Short = "Допустимые цифры: 1234567890";
    // A line that already fits is returned unchanged.
    EXPECT_EQ(WrapLine(Short, M, 1000), Short);
    const QString Long = "Допустимые заглавные буквы: " + QString::fromUtf8(DefUpperSet);
    // With ": " present, the break goes right after the colon and the rest is wrapped to 220
    // pixels.
    const QString Wrapped = WrapLine(Long, M, 220);
    EXPECT_TRUE(Wrapped.startsWith("Допустимые заглавные буквы:\n")) << Wrapped.toStdString();
    // Only newlines and blanks may differ, so no character is lost, added or reordered.
    EXPECT_EQ(QString(Wrapped).remove('\n').remove(' '), QString(Long).remove(' '));
    const QStringList Lines = Wrapped.split('\n');
    // More than two lines means the character set itself was split, not only moved below the head.
    EXPECT_GT(Lines.size(), 2);
    for (const QString &Line : Lines.mid(1)) EXPECT_LE(M.horizontalAdvance(Line), 220) << Line.toStdString();
    // Without ": " the whole line is wrapped, at blanks where it can.
    const QString Plain = "Одинаковые символы не должны располагаться рядом";
    // The width is exactly the advance of the first three words, so the first break must fall
    // after "не".
    const QString Words = WrapLine(Plain, M, M.horizontalAdvance("Одинаковые символы не"));
    EXPECT_TRUE(Words.startsWith("Одинаковые символы не\n")) << Words.toStdString();
    // Splitting on any whitespace run gives the original words, so breaks only replace blanks and
    // never cut a word.
    EXPECT_EQ(Words.split(QRegularExpression("\\s+")), Plain.split(' '));
    // A part up to the colon that is itself too wide is wrapped as well.
    const QString Head = "Количество специальных символов, не менее: 1";
    const QString HeadWrapped = WrapLine(Head, M, M.horizontalAdvance("Количество специальных"));
    // Even the short value after the colon goes on its own line once the head had to be wrapped.
    EXPECT_TRUE(HeadWrapped.endsWith("менее:\n1")) << HeadWrapped.toStdString();
    for (const QString &Line : HeadWrapped.split('\n'))
        EXPECT_LE(M.horizontalAdvance(Line), M.horizontalAdvance("Количество специальных")) << Line.toStdString();
}

TEST_F(PasswordDialogTest, BrokenRulesTurnRedWhileTyping)
{
    Open(0, TFormChngPswdMode::cfmChange, [&] {
        // Typed as keys, so the rule checks run on each edit.
        QTest::keyClicks(FormChangePswd->EditNewPswd1, "a");
        // Too short, no capital, no digit, no special character.
        EXPECT_EQ(RedRules(), (std::vector<size_t>{0, 2, 6, 8}));
        // Appending "Ж" to "a" swaps rule 2 for rule 1 in the red set, while 0, 6 and 8 stay red.
        FormChangePswd->EditNewPswd1->insert("Ж");
        EXPECT_EQ(RedRules(), (std::vector<size_t>{0, 1, 6, 8}));
        // Typed with Ctrl held: the colours stay until the next change without it.
        FormChangePswd->EditNewPswd1->setText("Abcdef1!");
        EXPECT_TRUE(RedRules().empty());
        // Control is held from here until the release below; the colour update is skipped
        // meanwhile.
        QTest::keyPress(FormChangePswd->EditNewPswd1, Qt::Key_Control, Qt::ControlModifier);
        FormChangePswd->EditNewPswd1->setText("x");
        EXPECT_TRUE(RedRules().empty());
        QTest::keyRelease(FormChangePswd->EditNewPswd1, Qt::Key_Control);
        // The text is now "xy", so too short, no capital, no digit and no special character are
        // red again.
        QTest::keyClicks(FormChangePswd->EditNewPswd1, "y");
        EXPECT_EQ(RedRules(), (std::vector<size_t>{0, 2, 6, 8}));
    });
}

TEST_F(PasswordDialogTest, ShowHideAndTheConfirmationMustBeTyped)
{
    Open(0, TFormChngPswdMode::cfmChange, [&] {
        // The eye button toggles the new-password echo between Normal and Password.
        FormChangePswd->BitBtn1->click();
        EXPECT_EQ(FormChangePswd->EditNewPswd1->echoMode(), QLineEdit::Normal);
        FormChangePswd->BitBtn1->click();
        EXPECT_EQ(FormChangePswd->EditNewPswd1->echoMode(), QLineEdit::Password);
        // Polished first so that displayText uses the style's mask character, expected here as '*'
        // for each of the two characters.
        FormChangePswd->EditNewPswd2->ensurePolished();
        FormChangePswd->EditNewPswd2->setText("pw");
        EXPECT_EQ(FormChangePswd->EditNewPswd2->displayText().toStdString(), "**");
        FormChangePswd->EditNewPswd2->clear();

        // Ctrl+V into the confirmation edit must leave it empty, so the confirmation has to be
        // typed.
        QApplication::clipboard()->setText("Abcdef1!");
        QTest::keyClick(FormChangePswd->EditNewPswd2, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(FormChangePswd->EditNewPswd2->text().isEmpty());
        // Pasting into the new password itself is allowed.
        QTest::keyClick(FormChangePswd->EditNewPswd1, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(FormChangePswd->EditNewPswd1->text().toStdString(), "Abcdef1!");
        QTest::keyClicks(FormChangePswd->EditNewPswd2, "Ab");
        EXPECT_EQ(FormChangePswd->EditNewPswd2->text().toStdString(), "Ab");
    });
}

TEST_F(PasswordDialogTest, GeneratorMeetsTheCountRule)
{
    Open(0, TFormChngPswdMode::cfmChange, [&] {
        // A length of 1 is below what the policy allows, so the generator has to raise it.
        FormChangePswd->SpinEditGenPswd->setValue(1);
        FormChangePswd->BitBtnGenPswd->click();
        // Four classes of at least one and a minimum length of 8: the length is raised to 8.
        EXPECT_EQ(FormChangePswd->SpinEditGenPswd->value(), 8);
        const std::string Generated = FormChangePswd->EditNewPswd1->text().toStdString();
        EXPECT_EQ(Generated.size(), 8u);
        EXPECT_TRUE(RedRules().empty());
        // The generator fills only the first new-password edit; the confirmation stays empty.
        EXPECT_TRUE(FormChangePswd->EditNewPswd2->text().isEmpty());
        FormChangePswd->SpinEditGenPswd->setValue(12);
        FormChangePswd->BitBtnGenPswd->click();
        EXPECT_EQ(FormChangePswd->EditNewPswd1->text().size(), 12);
        EXPECT_TRUE(RedRules().empty());
        // The current password is right but the confirmation is empty, so Save fails with the
        // mismatch message checked below.
        FormChangePswd->EditOldPswd->setText("5870");
        FormChangePswd->ButtonSave->click();
    });
    EXPECT_EQ(Messages(), std::vector<std::string>{"Введенные пароли не совпадают"});

    // A policy no password can meet: a message, and the edit as it was.
    TPswdPolicy &P = Base().Policy();
    // Capitals, lowercase letters and digits are all required to number exactly zero, and exactly
    // two characters from the set "!" are required; the test treats this as a policy no password
    // can meet.
    P.SetUpperCmp(rcEq);
    P.SetUpperCount(0);
    P.SetLowerCmp(rcEq);
    P.SetLowerCount(0);
    P.SetDigitCmp(rcEq);
    P.SetDigitCount(0);
    P.SetSpecialSet("!");
    P.SetSpecialCmp(rcEq);
    P.SetSpecialCount(2);
    // Cleared so that only the generator's one message is counted.
    Dialogs.Shown.clear();
    Open(0, TFormChngPswdMode::cfmChange, [&] {
        FormChangePswd->EditNewPswd1->setText("kept");
        FormChangePswd->BitBtnGenPswd->click();
        EXPECT_EQ(FormChangePswd->EditNewPswd1->text().toStdString(), "kept");
    });
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(PasswordDialogTest, SaveChecksInOrder)
{
    const struct {
        const char *What, *Old, *New1, *New2;
        // A null Message means the case must save and be accepted.
        const char *Message; // none: saved
    } Cases[] = {
        {"confirmation differs", "5870", "Abcdef1!", "Abcdef1?", "Введенные пароли не совпадают"},
        {"rules broken", "wrong too", "abc", "abc", "Пароль не соответствует установленным требованиям."},
        {"wrong current password", "5871", "Abcdef1!", "Abcdef1!", "Неверный текущий пароль"},
        {"saved, blanks dropped", "5870", " Abcdef1! ", " Abcdef1! ", nullptr},
        {"the history refuses the current one", "Abcdef1!", "Abcdef1!", "Abcdef1!",
         "Пароль совпадает с одним из ранее использованных"},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.What);
        // Cleared per case so each case sees only its own messages.
        Dialogs.Shown.clear();
        const int Result = Open(UserOperator, TFormChngPswdMode::cfmChange, [&] {
            Fill(C.Old, C.New1, C.New2);
            FormChangePswd->ButtonSave->click();
        });
        if (C.Message) {
            EXPECT_EQ(Messages(), std::vector<std::string>{C.Message});
            EXPECT_EQ(Result, QDialog::Rejected);
        } else {
            EXPECT_TRUE(Messages().empty());
            EXPECT_EQ(Result, QDialog::Accepted);
            // After a successful save, the edits are cleared.
            EXPECT_TRUE(FormChangePswd->EditNewPswd1->text().isEmpty());
        }
    }
    // The password saved with surrounding blanks logs in without them.
    EXPECT_EQ(Base().Login("Operator", "Abcdef1!"), curValid);
}

TEST_F(PasswordDialogTest, APasswordLongerThanIsKeptIsRefused)
{
    // The rules are met only past byte 255, which the stored hash never sees.
    const std::string Long = std::string(254, 'a') + "Bb1!";
    // 251 + 4 = 255 bytes, exactly the limit the refusal message names.
    const std::string Fits = std::string(251, 'a') + "Bb1!";
    const struct {
        const std::string &New;
        const char *Message; // none: saved
    } Cases[] = {{Long, "Пароль слишком длинный: допускается не более 255 байт (русская буква занимает 2 байта)."},
                 {Fits, nullptr}};
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.New.size());
        Dialogs.Shown.clear();
        const int Result = Open(UserOperator, TFormChngPswdMode::cfmChange, [&] {
            Fill("5870", C.New.c_str(), C.New.c_str());
            FormChangePswd->ButtonSave->click();
        });
        // An empty vector is expected when the case must save.
        EXPECT_EQ(Messages(), C.Message ? std::vector<std::string>{C.Message} : std::vector<std::string>{});
        EXPECT_EQ(Result, C.Message ? QDialog::Rejected : QDialog::Accepted);
    }
    // The first 255 bytes of Long do not log in, so nothing of the refused password was stored.
    EXPECT_EQ(Base().Login("Operator", Long.substr(0, 255)), curPswdFail);
    EXPECT_EQ(Base().Login("Operator", Fits), curValid);
}

TEST_F(PasswordDialogTest, APasswordChangedReachesTheDiskInOneStep)
{
    // Two wrong passwords before: the right current one clears them, with the change.
    Base().Login("Operator", "bad");
    Base().Login("Operator", "bad");
    const TUserRecord Before = Account(UserOperator).GetRec();
    std::vector<std::string> States;
    {
        // Watch gathers folder copies while it is in scope; the dialog's save happens inside that
        // scope.
        const DiskWatch::TFolderStates Watch(Dir, Root);
        ASSERT_EQ(Open(UserOperator, TFormChngPswdMode::cfmChange,
                       [] {
                           Fill("5870", "Abcdef1!", "Abcdef1!");
                           FormChangePswd->ButtonSave->click();
                       }),
                  QDialog::Accepted);
        // Copied before Watch is destroyed at the closing brace.
        States = Watch.Copies;
    }
    const TUserRecord After = Account(UserOperator).GetRec();
    // After a crash anywhere, the account is as before or as after.
    StartOnEach(States, [&] {
        const TUserRecord &Found = Account(UserOperator).GetRec();
        EXPECT_TRUE(UserRecordsEqual(Found, Before) || UserRecordsEqual(Found, After));
    });
}

TEST_F(PasswordDialogTest, AWrongCurrentPasswordIsOnDiskBeforeItsBox)
{
    // The program may be killed while the box is open: the failure, and the
    // block of the fifth, must be written by then.
    ASSERT_EQ(Base().Login("Operator", "5870"), curValid);
    std::vector<size_t> ShownAtWrites;
    // Records how many messages had been shown each time a file is renamed onto "udb".
    DiskWatch::AfterRename = [&](const std::string &To) {
        if (std::filesystem::path(To).filename() == "udb") ShownAtWrites.push_back(Messages().size());
    };
    Open(UserOperator, TFormChngPswdMode::cfmChange, [&] {
        for (int I = 1; I <= 5; ++I) {
            Fill("guess", "Abcdef1!", "Abcdef1!");
            FormChangePswd->ButtonSave->click();
        }
    });
    // Removed so later tests run without the hook.
    DiskWatch::AfterRename = nullptr;
    EXPECT_EQ(Messages().size(), 5u);
    // The nth write saw n − 1 boxes, so each failure is written before its own box appears.
    EXPECT_EQ(ShownAtWrites, (std::vector<size_t>{0, 1, 2, 3, 4}));
}

TEST_F(PasswordDialogTest, ResetNeedsNoCurrentPasswordAndStartsTheActivation)
{
    const int Result = Open(UserEngineer, TFormChngPswdMode::cfmReset, [&] {
        Fill("", "Temp0rary!", "Temp0rary!");
        FormChangePswd->ButtonSave->click();
    });
    EXPECT_EQ(Result, QDialog::Accepted);
    // 432000 seconds is five days from now.
    EXPECT_DOUBLE_EQ(Base().UserAt(UserEngineer)->ActivationDeadline(), NowPlusSeconds(432000));
    // Logging in with the temporary password gives curNotActive until the account is activated.
    EXPECT_EQ(Base().Login("Engineer", "Temp0rary!"), curNotActive);
    // Cancel clears the edits and changes nothing.
    EXPECT_EQ(Open(UserEngineer, TFormChngPswdMode::cfmReset,
                   [&] {
                       Fill("", "Other0ne!", "Other0ne!");
                       FormChangePswd->ButtonCancel->click();
                   }),
              QDialog::Rejected);
    // Cancel also clears the edits.
    EXPECT_TRUE(FormChangePswd->EditNewPswd1->text().isEmpty());
    EXPECT_EQ(Base().Login("Engineer", "Temp0rary!"), curNotActive);
}

TEST_F(PasswordDialogTest, WrongCurrentPasswordsBlockTheAccountAndLogItOut)
{
    const std::string Wrong = "Неверный текущий пароль";
    const std::string Blocked = "Учетная запись временно заблокирована.\nВремя разблокировки: 14.03.2026 10:05:00";
    ASSERT_EQ(Base().Login("Operator", "5870"), curValid);
    // Sets the caption so the logout below can be seen in Label.
    Base().UpdateCaption();
    const int Result = Open(UserOperator, TFormChngPswdMode::cfmChange, [&] {
        for (int I = 1; I <= 5; ++I) {
            Fill("guess", "Abcdef1!", "Abcdef1!");
            FormChangePswd->ButtonSave->click();
        }
    });
    // Four failures as at the login; the fifth blocks and closes the dialog.
    EXPECT_EQ(Messages(), (std::vector<std::string>{Wrong, Wrong, Wrong, Wrong, Blocked}));
    // The fifth failure closes the dialog as Rejected.
    EXPECT_EQ(Result, QDialog::Rejected);
    EXPECT_TRUE(FormChangePswd->EditOldPswd->text().isEmpty());
    // Five failures are counted, matching the five attempts.
    EXPECT_EQ(Base().UserAt(UserOperator)->FailCount(), 5);
    // -1 means nobody is logged in.
    EXPECT_EQ(Base().CurUserIndex(), -1);
    // "Войти" is the caption shown once nobody is logged in.
    EXPECT_EQ(Label->text().toStdString(), "Войти");
    EXPECT_EQ(Base().Login("Operator", "5870"), curTempBlocked);
    // What is on disk matches the in-memory accounts after the block.
    EXPECT_TRUE(StoredAsInMemory());

    // Beyond the limit every wrong password blocks at once, also when the dialog
    // activates an account for the login dialog; whoever is logged in stays so.
    ASSERT_EQ(Base().Login("Engineer", "6095"), curValid);
    ASSERT_TRUE(Base().ResetPassword(UserOperator, "Temp0rary!"));
    // Lifts the temporary block while leaving the failure count at 5.
    Base().UserAt(UserOperator)->SetTempBlockUntil(0);
    Dialogs.Shown.clear();
    // One wrong current password now blocks at once, as the count is already past the limit.
    Open(UserOperator, TFormChngPswdMode::cfmChange, [&] {
        Fill("Temp0rary?", "Abcdef1!", "Abcdef1!");
        FormChangePswd->ButtonSave->click();
    });
    EXPECT_EQ(Messages(), std::vector<std::string>{Blocked});
    EXPECT_EQ(Base().CurUserIndex(), UserEngineer);
}

TEST_F(PasswordDialogTest, APasswordTypedLeavesNothingForTheNextUser)
{
    // What the next user tries: the eye, then Ctrl+Z in every password edit.
    auto ExpectNothingToTakeBack = [] {
        // Each later showing must start with the eye closed.
        EXPECT_EQ(FormChangePswd->EditNewPswd1->echoMode(), QLineEdit::Password);
        while (FormChangePswd->EditNewPswd1->echoMode() != QLineEdit::Normal) FormChangePswd->BitBtn1->click();
        for (QLineEdit *E : {FormChangePswd->EditOldPswd, FormChangePswd->EditNewPswd1, FormChangePswd->EditNewPswd2}) {
            E->setFocus();
            // Ctrl+Z must bring nothing back: no text and no undo history.
            QTest::keyClick(E, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_TRUE(E->text().isEmpty()) << E->text().toStdString();
            EXPECT_FALSE(E->isUndoAvailable());
        }
    };
    // The password typed with the eye open, and each way the dialog closes.
    auto Type = [](const char *Old, const char *New) {
        // The eye is opened before typing, and keys are used so each edit builds undo history.
        FormChangePswd->BitBtn1->click();
        QTest::keyClicks(FormChangePswd->EditOldPswd, Old);
        QTest::keyClicks(FormChangePswd->EditNewPswd1, New);
        QTest::keyClicks(FormChangePswd->EditNewPswd2, New);
    };
    const struct {
        const char *What;
        std::function<void()> Close;
    } Ways[] = {
        {"his own password saved", [&] { Type("5870", "Secret1!x"); FormChangePswd->ButtonSave->click(); }},
        {"cancelled", [&] { Type("Secret1!x", "Other2@y"); FormChangePswd->ButtonCancel->click(); }},
        {"Escape", [&] { Type("Secret1!x", "Other2@y"); QTest::keyClick(FormChangePswd, Qt::Key_Escape); }},
    };
    for (const auto &W : Ways) {
        SCOPED_TRACE(W.What);
        Open(UserOperator, TFormChngPswdMode::cfmChange, W.Close);
        // Each way is followed by a showing for another account that must find nothing.
        Open(UserEngineer, TFormChngPswdMode::cfmChange, ExpectNothingToTakeBack);
    }
    // Confirms that the first way's save did take effect.
    EXPECT_EQ(Base().Login("Operator", "Secret1!x"), curValid);

    // A temporary password set by an administrator, also for an account
    // still being created.
    Open(UserEngineer, TFormChngPswdMode::cfmReset, [&] {
        Type("", "Temp0rary!");
        FormChangePswd->ButtonSave->click();
    });
    Open(UserOperator, TFormChngPswdMode::cfmChange, ExpectNothingToTakeBack);
    std::string Handed;
    // Queued by hand, as ShowResetNew is called directly rather than through Open.
    Dialogs.Modals = {[&](QDialog &) {
        Type("", "Temp1rary!");
        FormChangePswd->ButtonSave->click();
    }};
    // ShowResetNew returns through Handed the password typed for the new login.
    ASSERT_EQ(FormChangePswd->ShowResetNew("newcomer", Handed), QDialog::Accepted);
    EXPECT_EQ(Handed, "Temp1rary!");
    Open(UserOperator, TFormChngPswdMode::cfmChange, ExpectNothingToTakeBack);
    EXPECT_TRUE(Messages().empty());
}

// The password shown with the eye open can be copied or selected; the next
// user must not paste it into the login.
TEST_F(PasswordDialogTest, APasswordCopiedWithTheEyeOpenLeavesTheClipboardWithTheDialog)
{
    // Shared by the cases; each checks it after the dialog closes.
    QClipboard *Clipboard = QGuiApplication::clipboard();
    const struct {
        const char *What;
        std::function<void()> Close;
    } Ways[] = {
        {"cancelled", [] { FormChangePswd->ButtonCancel->click(); }},
        {"saved", [] {
             QTest::keyClicks(FormChangePswd->EditOldPswd, "5870");
             QTest::keyClicks(FormChangePswd->EditNewPswd2, "Leak!Test9");
             FormChangePswd->ButtonSave->click();
         }},
    };
    for (const auto &W : Ways) {
        SCOPED_TRACE(W.What);
        Open(UserOperator, TFormChngPswdMode::cfmChange, [&] {
            FormChangePswd->BitBtn1->click();
            QLineEdit *Edit = FormChangePswd->EditNewPswd1;
            QTest::keyClicks(Edit, "Leak!Test9");
            Edit->setFocus();
            // Selects the first four characters, "Leak", and copies them with Ctrl+C.
            Edit->setSelection(0, 4);
            QTest::keyClick(Edit, Qt::Key_C, Qt::ControlModifier);
            ASSERT_EQ(Clipboard->text().toStdString(), "Leak");
            // Only platforms with a selection clipboard also get the whole-text selection check.
            if (Clipboard->supportsSelection()) {
                Edit->selectAll(); // the X selection takes what is selected
                ASSERT_EQ(Clipboard->text(QClipboard::Selection).toStdString(), "Leak!Test9");
            }
            W.Close();
        });
        // After either way of closing, both the clipboard and the selection are empty.
        EXPECT_EQ(Clipboard->text().toStdString(), "");
        EXPECT_EQ(Clipboard->text(QClipboard::Selection).toStdString(), "");
    }
    // What was copied from elsewhere stays.
    Clipboard->setText("from elsewhere");
    Open(UserOperator, TFormChngPswdMode::cfmChange, [] {
        QTest::keyClicks(FormChangePswd->EditNewPswd1, "Other2@y");
        FormChangePswd->ButtonCancel->click();
    });
    EXPECT_EQ(Clipboard->text().toStdString(), "from elsewhere");
}

TEST_F(PasswordDialogTest, APasswordThatCannotBeSavedIsSaidSoInRussianAndTheDialogStaysForAnotherTry)
{
    struct TCase {
        const char *What;
        int32_t Index;
        TFormChngPswdMode Mode;
        const char *Old, *Current;
    };
    const TCase Cases[] = {
        {"reset", UserEngineer, TFormChngPswdMode::cfmReset, "", "6095"},
        {"own change", UserOperator, TFormChngPswdMode::cfmChange, "5870", "5870"},
    };
    // File errors reach the user through the program's own message box.
    TFakeCoreUI UI;
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.What);
        UI.Messages.clear();
        // Operator is logged in before each case.
        ASSERT_EQ(Base().Login("Operator", "5870"), curValid);
        // Snapshot of the accounts file, compared after the failed save.
        const TBytes Accounts = ReadFileBytes(Dir + "udb");
        const int Result = Open(C.Index, C.Mode, [&] {
            {
                // The limit lasts only to the end of this block, so the second click below has
                // room again.
                const TFileSizeLimit FullDisk(100); // no record fits
                Fill(C.Old, "Abcdef1!", "Abcdef1!");
                FormChangePswd->ButtonSave->click();
            }
            ASSERT_EQ(UI.Messages.size(), 1u);
            // rfind(..., 0) == 0 checks that the message starts with "Изменение не сохранено: ".
            EXPECT_EQ(UI.Messages[0].rfind("Изменение не сохранено: ", 0), 0u) << UI.Messages[0];
            // The message names the file that could not be written.
            EXPECT_NE(UI.Messages[0].find("/udb"), std::string::npos) << UI.Messages[0];
            EXPECT_NE(FormChangePswd->result(), QDialog::Accepted);
            EXPECT_EQ(FormChangePswd->EditNewPswd1->text().toStdString(), "Abcdef1!");
            // A failed save leaves the file byte for byte as it was.
            EXPECT_EQ(ReadFileBytes(Dir + "udb"), Accounts);
            // Not saved, the new password does not hold, and the current one still does.
            const std::string &Stored = Account(C.Index).GetRec().Passwords[0];
            EXPECT_FALSE(VerifyPassword("Abcdef1!", Stored));
            EXPECT_TRUE(VerifyPassword(C.Current, Stored));
            // With room again, the same press saves it.
            FormChangePswd->ButtonSave->click();
        });
        // The second press saves and accepts.
        EXPECT_EQ(Result, QDialog::Accepted);
        // Still one message, so the successful save showed none.
        EXPECT_EQ(UI.Messages.size(), 1u);
        // Restart reloads from disk, proving the password was written.
        Restart();
        // Compared with curPswdFail only, since after a reset the account may not be active yet.
        EXPECT_NE(Base().Login(Account(C.Index).GetLogin(), "Abcdef1!"), curPswdFail);
    }
}
