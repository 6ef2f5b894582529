// The real message boxes of the dialog seam, answered by a timer in place of
// the user.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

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
