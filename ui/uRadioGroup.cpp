/*
 * Builds a framed grid of radio buttons in one exclusive button group whose ids are the item
 * indices, so the checked id is the selected index, or -1 when none is checked.
 */
#include "uRadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QStringList &Items, int Columns, QWidget *Parent)
    : QGroupBox(Parent), Group(new QButtonGroup(this))
{
    auto *grid = new QGridLayout(this);
    for (int i = 0; i < Items.size(); ++i) {
        auto *button = new QRadioButton(Items[i], this);
        Group->addButton(button, i);
        // Items fill rows left to right: with Columns 2, item 3 goes to row 1, column 1.
        grid->addWidget(button, i / Columns, i % Columns);
        Buttons.push_back(button);
    }
    connect(Group, &QButtonGroup::idClicked, this, [this](int) {
        if (OnClick)
            OnClick();
    });
}

int TRadioGroup::ItemIndex() const { return Group->checkedId(); }

void TRadioGroup::SetItemIndex(int Index)
{
    if (Index >= 0 && Index < Count()) {
        Buttons[Index]->setChecked(true);
    } else if (QAbstractButton *checked = Group->checkedButton()) {
        // An exclusive group never lets its last checked button go.
        Group->setExclusive(false);
        checked->setChecked(false);
        Group->setExclusive(true);
    }
    // Runs even when the selection did not change.
    if (OnClick)
        OnClick();
}
