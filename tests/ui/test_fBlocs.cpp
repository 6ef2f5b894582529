/*
 * Checks the block palette and the block menu of the main window against the current diagram. Each
 * button or menu item must append a block of a set kind and caption at the corner (1,1), one more
 * object each time. A start block added last is the one a run begins from. The palette's size, its
 * caption margins and its handling of Escape are checked too. The tests that add blocks first
 * build a TFakeDialogs and a TFormMain, and read the result from CurDiagram.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "FakeDialogs.h"
#include "fBlocs.h"
#include "TestDiagram.h"
#include "fMain.h"
#include "uBDiag.h"
#include "uKDSCore.h"

namespace {

// The kind code and caption expected of a newly added block.
struct Added {
    int kind;
    std::string caption;
};

// Reads the diagram's last object, which is where the tests expect a newly added block to be.
Added LastBlock()
{
    const TBDiagObject &o = *CurDiagram->Objects.back();
    return {o.Kind, o.Text};
}

} // namespace

TEST(FormBlocs, EveryButtonAddsItsKindAtTheCorner)
{
    TFakeDialogs dialogs;
    TFormMain main;
    TFormBlocs palette;
    // Maps each button's object name to the block it adds. BitBtn6 and BitBtn15 both give kind 45
    // with the same caption.
    const std::pair<const char *, Added> table[] = {
        {"BitBtn1", {11, "Начало"}},      {"BitBtn4", {41, "Ввод"}},         {"BitBtn3", {21, "Условие"}},
        {"BitBtn2", {31, "Вычисления"}},  {"BitBtn5", {42, "Вывод"}},        {"BitBtn6", {45, "Сообщение"}},
        {"BitBtn20", {22, "Case"}},       {"BitBtn21", {32, "SubProgram"}},  {"BitBtn7", {52, "Комментарий"}},
        {"BitBtn8", {51, "Картинка"}},    {"BitBtn18", {53, "Label"}},       {"BitBtn16", {55, "XXXX.X"}},
        {"BitBtn17", {54, "Light"}},      {"BitBtn15", {45, "Сообщение"}},   {"BitBtn10", {43, "OPC Ввод"}},
        {"BitBtn11", {44, "OPC Вывод"}},  {"BitBtn9", {61, "10 c"}},         {"BitBtn19", {62, "T"}},
        {"BitBtn12", {71, "SV"}},         {"BitBtn13", {72, "Клапан"}},      {"BitBtn14", {73, "Клапан б/о"}},
    };
    // The count starts from the diagram as it is, so each click must raise it by exactly one.
    int count = CurDiagram->ObjectCount;
    for (const auto &[name, added] : table) {
        QPushButton *button = palette.Button(name);
        ASSERT_NE(button, nullptr) << name;
        CurDiagram->EditState = 30; // a run in progress ends when a block is added
        button->click();
        EXPECT_EQ(CurDiagram->ObjectCount, ++count) << name;
        EXPECT_EQ(LastBlock().kind, added.kind) << name;
        EXPECT_EQ(LastBlock().caption, added.caption) << name;
        // Every block is placed at X 1, Y 1, whatever the kind.
        EXPECT_EQ(CurDiagram->Objects.back()->X, 1);
        EXPECT_EQ(CurDiagram->Objects.back()->Y, 1);
        // Checked for every button, because EditState is set to 30 again before each click.
        EXPECT_EQ(CurDiagram->EditState, 0);
    }
}

TEST(FormMain, BlockMenuAddsBlocksAndItemsWithoutCommandDoNothing)
{
    TFakeDialogs dialogs;
    TFormMain main;
    // Menu item names of the main window with the block each adds. These include GoTo (13) and end
    // (12), which the palette table lacks.
    const std::pair<const char *, Added> table[] = {
        {"MenuItem15", {11, "Начало"}}, {"MenuItem16", {41, "Ввод"}},      {"MenuItem17", {42, "Вывод"}},
        {"MenuItem18", {31, "Вычисления"}}, {"MenuItem19", {21, "Условие"}}, {"MenuItem20", {45, "Сообщение"}},
        {"MenuItem49", {13, "GoTo"}},   {"MenuItem21", {12, "Конец"}},     {"MenuItem35", {61, "10 c"}},
    };
    for (const auto &[name, added] : table) {
        QAction *item = main.findChild<QAction *>(name);
        ASSERT_NE(item, nullptr) << name;
        item->trigger();
        EXPECT_EQ(LastBlock().kind, added.kind) << name;
        EXPECT_EQ(LastBlock().caption, added.caption) << name;
    }
    const int count = CurDiagram->ObjectCount;
    // Unnamed items that open no submenu must change nothing when triggered: ObjectCount stays the
    // same.
    for (QAction *item : main.MenuBlocks->findChildren<QAction *>())
        if (item->objectName().isEmpty() && !item->menu())
            item->trigger();
    EXPECT_EQ(CurDiagram->ObjectCount, count);
}

TEST(FormBlocs, TwoStartBlocksAddedOneAfterTheOtherRunFromTheLast)
{
    TFakeDialogs dialogs;
    TFormMain main;
    TFormBlocs palette;
    palette.Button("BitBtn1")->click();
    palette.Button("BitBtn1")->click();
    ASSERT_EQ(CurDiagram->ObjectCount, 2);
    // Both clicks give kind 11, and the second block sits at index 1.
    EXPECT_EQ(CurDiagram->Objects[0]->Kind, 11);
    EXPECT_EQ(CurDiagram->Objects[1]->Kind, 11);
    // Both lead to an end block; the run takes the last one added.
    AddTestBlock(*CurDiagram, 12);
    AddTestLink(*CurDiagram, 0, 1, 2);
    AddTestLink(*CurDiagram, 1, 1, 2);
    // After the run command, no dialog may be raised. Only the start block added last, at index 1,
    // reaches State 6.
    main.BitBtn7Click();
    EXPECT_EQ(dialogs.Shown, std::vector<std::string>{});
    EXPECT_EQ(CurDiagram->Objects[1]->State, 6);
    EXPECT_NE(CurDiagram->Objects[0]->State, 6);
    main.BitBtn9Click();
}

TEST(FormBlocs, TheWindowHoldsEveryGroupInItsSize)
{
    TFormBlocs palette;
    // The minimum size hint must stay within 339 by 745 pixels for all groups to fit.
    EXPECT_LE(palette.minimumSizeHint().width(), 339);
    EXPECT_LE(palette.minimumSizeHint().height(), 745);
}

TEST(FormBlocs, EveryCaptionKeepsClearOfItsButtonsEdges)
{
    TFormBlocs palette;
    for (QPushButton *button : palette.findChildren<QPushButton *>()) {
        const int text = QFontMetrics(button->font()).horizontalAdvance(button->text());
        // Each caption's width plus 12 pixels must fit inside its button, and every button must be
        // 102 by 69.
        EXPECT_LE(text + 12, button->width()) << button->text().toStdString();
        EXPECT_EQ(button->size(), QSize(102, 69)) << button->text().toStdString();
    }
}

// A plain tool window beside the diagram: Escape, with the focus on a button
// or on the window itself, leaves it open; only its close button closes it.
TEST(FormBlocs, EscapeLeavesThePaletteOpen)
{
    TFakeDialogs dialogs;
    TFormMain main;
    TFormBlocs palette(&main);
    palette.show();
    // The palette is made active so that the key presses reach it and its focused button, not the
    // main window.
    QApplication::setActiveWindow(&palette);
    palette.Button("BitBtn4")->setFocus();
    QTest::keyClick(palette.Button("BitBtn4"), Qt::Key_Escape);
    QTest::keyClick(&palette, Qt::Key_Escape);
    EXPECT_TRUE(palette.isVisible());
    // Escape neither closed the palette nor pressed the focused button, since no block was added.
    EXPECT_EQ(CurDiagram->ObjectCount, 0);
    // QWidget::close returns true once the window has accepted being closed.
    EXPECT_TRUE(palette.close());
    EXPECT_FALSE(palette.isVisible());
}
