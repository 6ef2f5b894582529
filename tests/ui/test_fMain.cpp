#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "FakeDialogs.h"
#include "fMain.h"
#include "uKDSCore.h"

TEST(FormMain, StartUpState)
{
    TFormMain form;
    EXPECT_EQ(form.StatusPanel1->text().toStdString(), "Версия: 1.11121      ");
    EXPECT_EQ(form.Panel2->text().toStdString(), "   Сообщения");
    EXPECT_EQ(form.Label1->text().toStdString(), "Вход");
    EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
    EXPECT_EQ(form.BitBtn7->toolTip().toStdString(), "Запуск");
    EXPECT_EQ(form.BitBtn1->text().toStdString(), "Блоки");
}

TEST(FormMain, AddMessageAppendsLines)
{
    TFormMain form;
    form.AddMessage("RUN");
    form.AddMessage("Start");
    EXPECT_EQ(form.Memo1->toPlainText().toStdString(), "RUN\nStart");
    form.ImageMainMouseEnter();
    EXPECT_EQ(form.StatusPanel0->text().toStdString(), "Удаление объектов кнопкой DEL, настройка - DblClick");
}

TEST(FormMain, CloseAsksAndFreesTheProjectOnlyOnOK)
{
    TFakeDialogs dialogs;
    TFormMain form;
    form.show();
    AddVariable("x", 0, "", 1);
    dialogs.Answers = {false};
    EXPECT_FALSE(form.close());
    EXPECT_EQ(dialogs.Shown.back(), "warning: Закрыть программу?");
    EXPECT_EQ(VarCount, 1);
    EXPECT_TRUE(form.StepTimer->isActive());
    dialogs.Answers = {true};
    EXPECT_TRUE(form.close());
    EXPECT_EQ(VarCount, 0);
    EXPECT_FALSE(form.StepTimer->isActive());
}

TEST(FormMain, NewProjectOnlyAfterOK)
{
    TFakeDialogs dialogs;
    TFormMain form;
    AddVariable("x", 0, "", 1);
    dialogs.Answers = {false};
    form.BitBtn4Click();
    EXPECT_EQ(VarCount, 1);
    dialogs.Answers = {true};
    form.BitBtn4Click();
    EXPECT_EQ(dialogs.Shown.back(), "warning: Создать новую программу? Текущая будет удалена!");
    EXPECT_EQ(VarCount, 0);
}
