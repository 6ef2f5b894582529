// The about window and the background-colour window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "FakeDialogs.h"
#include "fHelp.h"
#include "fVid.h"
#include "uBDiag.h"
#include "uFormKit.h"
#include "uKDSCore.h"

// Checked right after construction, without showing the window. The picture counts as loaded when
// Image1's pixmap is not null.
TEST(AboutWindow, ShowsTheVersion)
{
    TFormHelp form;
    EXPECT_EQ(form.windowTitle().toStdString(), "О программе");
    EXPECT_EQ(form.Label3->text().toStdString(), "Версия: 1.11121");
    EXPECT_FALSE(form.Image1->pixmap().isNull());
}

TEST(BackgroundColourWindow, AChosenColourTakesEffectAtOnceACancelledOneNot)
{
    TFakeDialogs dialogs;
    TFormVid form;
    const TColor before = ColorFon;
    EXPECT_EQ(form.Label1->text().toStdString(), "0000");

    // A std::nullopt entry plays a cancelled colour dialog, so ColorFon must keep its value.
    dialogs.Colors = {std::nullopt};
    form.Panel1Click();
    EXPECT_EQ(ColorFon, before);
    EXPECT_EQ(dialogs.Shown.back(), "colour: 0"); // the dialog starts on black

    dialogs.Colors = {0x0000FF};
    form.Panel1Click();
    EXPECT_EQ(ColorFon, 0x0000FF);
    EXPECT_EQ(form.Panel1->Color(), 0x0000FF);
    // Label1 shows the colour as a decimal number, so 0x0000FF reads 255.
    EXPECT_EQ(form.Label1->text().toStdString(), "255");
    // ColorFon is a global, so it is put back for the tests that follow.
    ColorFon = before;
}

TEST(AboutWindow, TheTextCannotBeChangedAndEnterPressesOK)
{
    TFormHelp form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const std::string before = form.Memo1->toPlainText().toStdString();
    form.Memo1->setFocus();
    QTest::keyClicks(form.Memo1, "abc");
    QTest::keyClick(form.Memo1, Qt::Key_Delete);
    EXPECT_EQ(form.Memo1->toPlainText().toStdString(), before);
    EXPECT_TRUE(form.isVisible());
    // Return closes the window as accepted, and the read-only text stays as it was before the
    // typing.
    QTest::keyClick(form.Memo1, Qt::Key_Return);
    EXPECT_EQ(form.Memo1->toPlainText().toStdString(), before);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}
