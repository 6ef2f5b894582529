#pragma once
// The temporary-block dialog: blocks one account until a chosen moment, by
// default the policy's block duration from now.
#include <QDialog>

#include <cstdint>

class TDTPicker;
class QLabel;
class QPushButton;

class TFormTempBlock : public QDialog {
    Q_OBJECT
public:
    explicit TFormTempBlock(QWidget *Parent = nullptr);
    ~TFormTempBlock() override;

    // The dialog for the account at Index; nothing for an index outside the list.
    void ShowFor(int32_t Index);
    void ButtonApplyClick();
    int32_t UserIndex() const { return FUserIndex; }

    QLabel *LabelLogin, *LabelTempBlock;
    TDTPicker *DTPickerTempBlock;
    QPushButton *ButtonApply, *ButtonCancel;

private:
    int32_t FUserIndex = -1;
};

extern TFormTempBlock *FormTempBlock;
