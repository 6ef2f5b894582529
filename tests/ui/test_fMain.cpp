#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "fMain.h"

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
