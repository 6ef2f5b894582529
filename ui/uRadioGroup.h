#pragma once
// A framed group of radio buttons with one selected item or none. Selecting
// an item from code runs OnClick just as a click does: the windows rely on it
// to keep dependent fields in step.
#include <QGroupBox>

#include <functional>
#include <vector>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QStringList &Items, int Columns, QWidget *Parent = nullptr);

    // The selected item, -1 when none.
    int ItemIndex() const;
    // Selects item Index (-1 or any index outside the items: none), then runs OnClick.
    void SetItemIndex(int Index);
    QRadioButton *Item(int Index) const { return Buttons.at(Index); }
    int Count() const { return int(Buttons.size()); }

    std::function<void()> OnClick;

private:
    QButtonGroup *Group;
    std::vector<QRadioButton *> Buttons;
};
