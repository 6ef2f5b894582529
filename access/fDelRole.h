#pragma once
// The role deletion dialog: deletes one ordinary role, and with it either the
// accounts that have it or, when other ordinary roles exist, moves them to one
// of those.
#include <QDialog>

#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

class TFormDelRole : public QDialog {
    Q_OBJECT
public:
    explicit TFormDelRole(QWidget *Parent = nullptr);
    ~TFormDelRole() override;

    // The dialog for the role at Index; nothing for a role that cannot be deleted.
    void ShowFor(int32_t Index);
    bool Prepare();
    void RBDelUserClick();
    void RBChangeRoleClick();
    void ButtonApplyClick();
    int32_t RoleIndex() const { return FRoleIndex; }

    QLabel *LabelInfo;
    QWidget *PanelDelUser, *PanelChangeRole;
    QRadioButton *RBDelUser, *RBChangeRole;
    QComboBox *CBChangeRole;
    QPushButton *ButtonApply, *ButtonCancel;

private:
    int32_t FRoleIndex = -1;
};

extern TFormDelRole *FormDelRole;
