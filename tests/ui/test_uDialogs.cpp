// The real message boxes of the dialog seam, answered by a timer in place of
// the user.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

#include "PlainText.h"
#include "uDialogs.h"

TEST(Dialogs, StandardButtonsSpeakTheProgramsLanguage)
{
    struct Case {
        QString Press;
        std::function<bool()> Show;
        bool Expected;
    };
    TDialogs dialogs;
    const Case cases[] = {
        {"Отмена", [&] { return dialogs.ConfirmWarning("Закрыть программу?"); }, false},
        {"OK", [&] { return dialogs.ConfirmWarning("Закрыть программу?"); }, true},
        {"Да", [&] { return dialogs.AskYesNo("Удалить переменную a?", false); }, true},
        {"Нет", [&] { return dialogs.AskYesNo("Удалить переменную a?", true); }, false},
        {"Повтор", [&] { dialogs.ShowRetryError("Переменная не должна начинаться с цифры!"); return true; }, true},
        {"Завершить", [&] { return dialogs.ShowUncaughtError("сбой"); }, false},
    };
    for (const Case &c : cases) {
        bool pressed = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton *b : box->buttons())
                if (b->text() == c.Press) {
                    pressed = true;
                    b->click();
                    return;
                }
            box->buttons().first()->click(); // never left open
        });
        EXPECT_EQ(c.Show(), c.Expected) << c.Press.toStdString();
        EXPECT_TRUE(pressed) << c.Press.toStdString();
    }
}

TEST(Dialogs, APlainMessageShowsNoIcon)
{
    TDialogs dialogs;
    QMessageBox::Icon shown = QMessageBox::Critical;
    QString text;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->icon();
        text = box->text();
        box->buttons().first()->click();
    });
    dialogs.ShowMessage("Файл не найден!");
    EXPECT_EQ(text.toStdString(), "Файл не найден!");
    EXPECT_EQ(shown, QMessageBox::NoIcon);
}

TEST(Dialogs, TextsWithMarkupAreShownAsTyped)
{
    // A block's text, a login or a server's error may hold what looks like tags.
    const std::string Text = "Не удалось прочитать картинку \"<b>boss</b>\"";
    auto Check = [&Text](QMessageBox &Box) {
        EXPECT_EQ(Box.text().toStdString(), Text);
        EXPECT_EQ(Box.textFormat(), Qt::PlainText);
        EXPECT_TRUE(LabelsTakenForMarkup(Box).empty());
    };
    TDialogs dialogs;
    const std::function<void()> Shows[] = {
        [&] { dialogs.ShowMessage(Text); },        [&] { dialogs.ConfirmWarning(Text); },
        [&] { dialogs.AskYesNo(Text, false); },    [&] { dialogs.ShowErrorBox(Text); },
        [&] { dialogs.ShowRetryError(Text); },     [&] { dialogs.ShowUncaughtError(Text); },
    };
    for (const auto &Show : Shows) {
        bool checked = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            Check(*box);
            checked = true;
            box->buttons().first()->click();
        });
        Show();
        EXPECT_TRUE(checked);
    }
    // The report that does not wait.
    dialogs.ReportError(Text);
    QMessageBox *report = nullptr;
    for (QWidget *W : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(W); box && box->isVisible() && box->text().toStdString() == Text)
            report = box;
    ASSERT_NE(report, nullptr);
    Check(*report);
    report->button(QMessageBox::Ok)->click();
}

// The operator meets the error box with Escape, the title bar's close or
// Alt+F4 as often as with its buttons: none of them may end the program, on
// the box that waits or on the one that does not. Only "Завершить" ends it.
TEST(Dialogs, EscapeAndCloseOnTheErrorBoxGoOn)
{
    const std::pair<const char *, std::function<void(QMessageBox &)>> Ways[] = {
        {"Escape", [](QMessageBox &Box) { QTest::keyClick(&Box, Qt::Key_Escape); }},
        {"close", [](QMessageBox &Box) { Box.close(); }},
    };
    TDialogs dialogs;
    for (const auto &[Name, Dismiss] : Ways) {
        SCOPED_TRACE(Name);
        bool dismissed = false;
        QTimer::singleShot(0, [&, &Dismiss = Dismiss] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            Dismiss(*box);
            dismissed = true;
            if (box->isVisible())
                box->button(QMessageBox::Ok)->click(); // never left open
        });
        EXPECT_TRUE(dialogs.ShowUncaughtError("сбой"));
        EXPECT_TRUE(dismissed);

        // The report that does not wait: the program lives on past it.
        dialogs.ReportError("сбой без ожидания");
        QPointer<QMessageBox> report;
        for (QWidget *W : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(W); box && box->isVisible())
                report = box;
        ASSERT_NE(report, nullptr);
        Dismiss(*report);
        QApplication::processEvents();
        EXPECT_TRUE(!report || !report->isVisible());
    }
}
