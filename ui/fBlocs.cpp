/*
 * Builds the block palette from a fixed table of buttons. Each run of table rows with the same
 * group title becomes one titled box, and its buttons sit three to a row. Each button's click adds
 * a block of that row's kind and caption to the current diagram through AddBlockToCurrentDiagram.
 * The table's order fixes both the order of the groups and where each button sits.
 */
#include "fBlocs.h"

#include <QGridLayout>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "fMain.h"
#include "uBDiag.h"
#include "uDialogs.h"
#include "uFormKit.h"
#include "uKDSCore.h"

// Starts null; the constructor below does not assign it.
TFormBlocs *FormBlocs = nullptr;

namespace {

// One palette row: the group box it goes in, the object name that Button() looks up, its text and
// tooltip, and the block it adds.
struct PaletteButton {
    const char *Group;
    const char *Name;
    const char *Caption; // text on the button; empty for a picture-only button
    const char *Hint;
    // Passed unchanged to AddObject as the block kind.
    int Kind;
    // The added block's caption; it is also the button text when Caption is empty.
    const char *BlockCaption;
};

// The buttons by group, top to bottom. BitBtn15 repeats BitBtn6.
const PaletteButton Buttons[] = {
    {" Основные блоки ", "BitBtn1", "Начало/Конец", "Начало, конец программы, переход", 11, "Начало"},
    {" Основные блоки ", "BitBtn4", "", "Ввод значения переменной", 41, "Ввод"},
    {" Основные блоки ", "BitBtn3", "", "Условие", 21, "Условие"},
    {" Основные блоки ", "BitBtn2", "", "Выполнение действий (скрипт)", 31, "Вычисления"},
    {" Основные блоки ", "BitBtn5", "", "Вывод значений переменных на экран", 42, "Вывод"},
    {" Основные блоки ", "BitBtn6", "", "Вывод сообщения на экран", 45, "Сообщение"},
    {" Основные блоки ", "BitBtn20", "Переключатель", "", 22, "Case"},
    {" Основные блоки ", "BitBtn21", "", "", 32, "SubProgram"},
    {" Информация ", "BitBtn7", "Комментарии", "", 52, "Комментарий"},
    {" Информация ", "BitBtn8", "Картинка", "", 51, "Картинка"},
    {" Информация ", "BitBtn18", "Надпись", "", 53, "Label"},
    {" Информация ", "BitBtn16", "Индикатор", "", 55, "XXXX.X"},
    {" Информация ", "BitBtn17", "Лампочка", "", 54, "Light"},
    {" Информация ", "BitBtn15", "", "Вывод сообщения на экран", 45, "Сообщение"},
    {" ОРС ", "BitBtn10", "", "", 43, "OPC Ввод"},
    {" ОРС ", "BitBtn11", "", "", 44, "OPC Вывод"},
    {" Время ", "BitBtn9", "Задержка", "", 61, "10 c"},
    {" Время ", "BitBtn19", "Будильник", "", 62, "T"},
    {" Объекты ", "BitBtn12", "Отсекатель", "Отсекатель с концевиками и обратной связью", 71, "SV"},
    {" Объекты ", "BitBtn13", "Клапан", "Клапан с обратной связью", 72, "Клапан"},
    {" Объекты ", "BitBtn14", "Клапан б/о", "Клапан без обратной связи", 73, "Клапан б/о"},
};

// A caption wider than its button gets a smaller type, so that it keeps clear
// of the button's edges.
void FitCaption(QPushButton &Button)
{
    // Width left for the frame around the text: a 102-pixel button takes text up to 90 pixels wide
    // at full size.
    constexpr int Margin = 12;
    QFont font = Button.font();
    // The font shrinks by 0.5 point and is measured again until the text fits. At 6 points it
    // stops, so a very long caption may stay wider than the button.
    while (font.pointSizeF() > 6 &&
           QFontMetrics(font).horizontalAdvance(Button.text()) + Margin > Button.width()) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    Button.setFont(font);
}

} // namespace

// Without a current diagram a click does nothing.
void AddBlockToCurrentDiagram(int Kind, const char *Caption)
{
    if (!CurDiagram)
        return;
    // Each new block goes to (1, 1), so several added in turn start at the same place.
    CurDiagram->AddObject(1, 1, Kind, Caption);
    // Redraws the diagram so the new block shows at once.
    RepaintCurrentDiagram();
}

TFormBlocs::TFormBlocs(QWidget *Parent) : TToolWindow(Parent)
{
    setObjectName("FormBlocs");
    setWindowTitle("Палитра блоков");
    resize(339, 745);
    CentreWhenShown(this);
    setStyleSheet("TFormBlocs { background: white; }");
    // Tight margins: three buttons abreast and all five groups fit the
    // window's size without scrolling.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 0);
    column->setSpacing(2);

    // The box being filled, its grid, and how many buttons it holds so far.
    QGroupBox *group = nullptr;
    QGridLayout *grid = nullptr;
    int placed = 0;
    for (const PaletteButton &b : Buttons) {
        // Only the previous row's title is compared, so rows of one group must stay together in
        // the table; a title that comes back later makes a second box.
        if (!group || group->title() != QString::fromUtf8(b.Group)) {
            group = new QGroupBox(QString::fromUtf8(b.Group), this);
            grid = new QGridLayout(group);
            grid->setContentsMargins(6, 2, 6, 4);
            grid->setSpacing(2);
            grid->setColumnStretch(3, 1); // a short row keeps to the left
            column->addWidget(group);
            placed = 0;
        }
        auto *button = new QPushButton(QString::fromUtf8(b.Caption), group);
        // Button() finds the button by this name.
        button->setObjectName(b.Name);
        // Picture-only buttons of the original show their block kind's caption here.
        if (!*b.Caption)
            button->setText(QString::fromUtf8(b.BlockCaption));
        button->setToolTip(QString::fromUtf8(b.Hint));
        button->setFixedSize(102, 69);
        // Runs after setFixedSize, because the fitting measures against the button's final width.
        FitCaption(*button);
        // Three columns per row: the fifth button in a box (placed 4) goes to row 1, column 1.
        grid->addWidget(button, placed / 3, placed % 3);
        ++placed;
        // Copied by value for the lambda; the caption points into the static table, so it outlives
        // the button.
        const int kind = b.Kind;
        const char *caption = b.BlockCaption;
        connect(button, &QPushButton::clicked, this,
                [kind, caption] { Guarded([&] { AddBlockToCurrentDiagram(kind, caption); }); });
    }
    // Pushes the status bar to the window's bottom edge below the groups.
    column->addStretch(1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    column->addWidget(StatusBar1);
}

// Searches all child widgets by object name.
QPushButton *TFormBlocs::Button(const char *Name) const { return findChild<QPushButton *>(Name); }
