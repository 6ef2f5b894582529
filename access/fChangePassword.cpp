/*
 * A dialog that changes a user's password after checking the current one, or sets a temporary
 * password in reset mode, where the current-password edit is disabled. It lists the policy's rules
 * one label per line, recolouring them red as the new password breaks them, and can fill the new
 * password with a generated one. ShowFor stores the password for a user in the base, while
 * ShowResetNew stores nothing and hands the typed password back to its caller. Save validates the
 * entry first, then checks the current password and stores the new one in one write, putting the
 * old record back if that write fails.
 */
#include "fChangePassword.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "fAccessKit.h"
#include "uAppAuth.h"
#include "uDialogs.h"
#include "uFormKit.h"
#include "uPswdHash.h"

// The single shared instance; the destructor clears it only when it still points to the dialog
// being destroyed.
TFormChangePswd *FormChangePswd = nullptr;

namespace {

// The dialog's fixed width, also the base of the rule labels' wrap width: 400 - 4 * 3 = 388
// pixels.
constexpr int FormWidth = 400;
constexpr int RowHeight = 40;
constexpr int Border = 3;
constexpr int LabelWidth = 150;

// One fixed-height row holding its caption label, returned through Label and named after the row
// with "Panel" turned into "Label", so PanelOldPswd gets LabelOldPswd; edits and buttons are added
// to the row's layout afterwards.
QWidget *AddPanel(QVBoxLayout *Column, const char *Name, QLabel *&Label, const char *Caption)
{
    auto *panel = new QWidget;
    panel->setObjectName(Name);
    panel->setFixedHeight(RowHeight);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    Label = PlainLabel(QString::fromUtf8(Caption), panel);
    Label->setObjectName(QString(Name).replace("Panel", "Label"));
    SetPixelFont(Label);
    row->addWidget(Label);
    Column->addWidget(panel);
    return panel;
}

// Appended to the row's layout, so it stands right of the caption.
QLineEdit *AddEdit(QWidget *Panel)
{
    auto *edit = new QLineEdit(Panel);
    SetPixelFont(edit);
    Panel->layout()->addWidget(edit);
    return edit;
}

QPushButton *AddButton(QBoxLayout *Row, const char *Caption, const char *Hint)
{
    auto *button = new QPushButton(QString::fromUtf8(Caption));
    // A button that is not auto-default does not become the dialog's default button when it takes
    // focus.
    button->setAutoDefault(false);
    button->setToolTip(QString::fromUtf8(Hint));
    Row->addWidget(button);
    return button;
}

// An eye: the button that shows or hides the password.
QIcon EyeIcon()
{
    QPixmap eye(20, 20);
    eye.fill(Qt::transparent);
    QPainter p(&eye);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.drawEllipse(QRectF(2, 5.5, 16, 9));
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QRectF(7, 7, 6, 6));
    return QIcon(eye);
}

// The row labels share one width, so that the edits stand in one column: the
// designed width, or the widest caption where the font needs more.
void AlignRowLabels(std::initializer_list<QLabel *> Labels)
{
    // With the designed 150 pixels and one caption 170 pixels wide, every label gets 170.
    int width = LabelWidth;
    for (const QLabel *label : Labels)
        width = std::max(width, label->fontMetrics().horizontalAdvance(label->text()));
    for (QLabel *label : Labels)
        label->setFixedWidth(width);
}

// The longest head of Text that fits Width, broken at a blank or after a
// hyphen when there is one; at least one character.
int FittingHead(const QString &Text, const QFontMetrics &Metrics, int Width)
{
    // Starts at one character and grows while the next longer head still fits, so a character
    // wider than Width still makes progress.
    int fit = 1;
    while (fit < Text.size() && Metrics.horizontalAdvance(Text.left(fit + 1)) <= Width)
        ++fit;
    // A head that ends the text or stops just before a blank needs no search back.
    if (fit == Text.size() || Text[fit] == ' ')
        return fit;
    // Searches back for the last blank or hyphen inside the head; for "abc def" with room for five
    // characters, fit is 5 and Text[3] is a blank, so 4 is returned.
    for (int i = fit; i > 0; --i)
        if (Text[i - 1] == ' ' || Text[i - 1] == '-')
            return i;
    // No place to break: the word is cut where the width runs out.
    return fit;
}

// Text in lines no wider than Width, broken at blanks where it can.
QString WrapWords(QString Text, const QFontMetrics &Metrics, int Width)
{
    QString result;
    while (!Text.isEmpty()) {
        const int head = FittingHead(Text, Metrics, Width);
        // Heads and the rest are trimmed, so the blank a line was broken at shows on neither line.
        result += Text.left(head).trimmed();
        Text = Text.mid(head).trimmed();
        if (!Text.isEmpty())
            result += '\n';
    }
    return result;
}

// Every answer of the current password's check but a wrong password, or the
// block wrong passwords set, lets the change go on.
bool IsPasswordRight(TCheckUserResult Check)
{
    return Check != curLoginFail && Check != curPswdFail && Check != curTempBlocked;
}

} // namespace

// Returns a line that fits as it is; otherwise the part up to and including the first ": " and the
// part after it go on separate lines, each wrapped, and the blank after the colon is dropped.
QString WrapLine(const QString &Line, const QFontMetrics &Metrics, int Width)
{
    if (Metrics.horizontalAdvance(Line) <= Width)
        return Line;
    const int colon = Line.indexOf(": ");
    if (colon < 0)
        return WrapWords(Line, Metrics, Width);
    // The part up to the colon may itself be too wide for the dialog's font.
    return WrapWords(Line.left(colon + 1), Metrics, Width) + '\n' + WrapWords(Line.mid(colon + 2), Metrics, Width);
}

TFormChangePswd::TFormChangePswd(QWidget *Parent) : QDialog(Parent)
{
    // The height given here is replaced in FormShow, which fits it to the rule texts.
    PrepareForm(this, "FormChangePswd", "Сменить пароль", FormWidth, 455, fsOnTop | fsNoBorderIcons);
    ShowStarsForPasswords(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PanelMain = new QWidget(this);
    PanelMain->setObjectName("PanelMain");
    outer->addWidget(PanelMain);
    auto *column = new QVBoxLayout(PanelMain);
    column->setContentsMargins(Border, Border, Border, Border);
    column->setSpacing(0);

    PanelLogin = AddPanel(column, "PanelLogin", LabelLogin, "Пользователь");
    EditLogin = AddEdit(PanelLogin);
    // The login is only shown: the dialog works on the user chosen by the caller.
    EditLogin->setReadOnly(true);
    EditLogin->setEnabled(false);
    PanelOldPswd = AddPanel(column, "PanelOldPswd", LabelOldPswd, "Текущий пароль");
    EditOldPswd = AddEdit(PanelOldPswd);
    PanelNewPswd1 = AddPanel(column, "PanelNewPswd1", LabelNewPswd1, "Новый пароль");
    EditNewPswd1 = AddEdit(PanelNewPswd1);
    // The eye sits in the new password's row and toggles only that edit's echo mode.
    BitBtn1 = AddButton(static_cast<QBoxLayout *>(PanelNewPswd1->layout()), "", "Вкл./выкл. отображение пароля");
    BitBtn1->setIcon(EyeIcon());
    BitBtn1->setFixedWidth(32);
    // The generator's row has an empty caption, so its label only keeps the edits' column.
    PanelGenPswd = AddPanel(column, "PanelGenPswd", LabelGenPswd, "");
    auto *genRow = static_cast<QBoxLayout *>(PanelGenPswd->layout());
    BitBtnGenPswd = AddButton(genRow, "Сгенерировать пароль",
                              "Сгенерировать пароль в соответствии с требованиями к составу пароля");
    SpinEditGenPswd = new QSpinBox(PanelGenPswd);
    // The upper bound 255 lets BitBtnGenPswdClick pass the length as uint8_t without loss.
    SpinEditGenPswd->setRange(1, 255);
    SpinEditGenPswd->setValue(10);
    SpinEditGenPswd->setToolTip("Длина генерируемого пароля");
    genRow->addWidget(SpinEditGenPswd);
    PanelNewPswd2 = AddPanel(column, "PanelNewPswd2", LabelNewPswd2, "Повторить пароль");
    EditNewPswd2 = AddEdit(PanelNewPswd2);
    // Lets eventFilter refuse copy and paste in the confirmation edit.
    EditNewPswd2->installEventFilter(this);
    // Called once all five labels exist, so the widest caption is known.
    AlignRowLabels({LabelLogin, LabelOldPswd, LabelNewPswd1, LabelGenPswd, LabelNewPswd2});

    LabelPswdPolicyRule = PlainLabel("Требования к составу пароля");
    LabelPswdPolicyRule->setAlignment(Qt::AlignCenter);
    SetPixelFont(LabelPswdPolicyRule);
    column->addWidget(LabelPswdPolicyRule);
    PanelPswdRules = new QWidget;
    PanelPswdRules->setObjectName("PanelPswdRules");
    auto *rules = new QVBoxLayout(PanelPswdRules);
    rules->setContentsMargins(0, 0, 0, 0);
    rules->setSpacing(0);
    column->addWidget(PanelPswdRules);
    column->addStretch(1);

    PanelBottomBtn = new QWidget;
    PanelBottomBtn->setObjectName("PanelBottomBtn");
    auto *bottom = new QHBoxLayout(PanelBottomBtn);
    bottom->setContentsMargins(0, Border, 0, 0);
    bottom->addStretch(1);
    ButtonSave = AddDialogButton(bottom, "Сохранить");
    ButtonCancel = AddDialogButton(bottom, "Отмена");
    column->addWidget(PanelBottomBtn);

    for (QLineEdit *edit : {EditOldPswd, EditNewPswd1, EditNewPswd2})
        edit->setEchoMode(QLineEdit::Password);

    // Each change of the new password recolours the rules.
    connect(EditNewPswd1, &QLineEdit::textChanged, this, [this] { Guarded([this] { EditNewPswd1Change(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtnGenPswd, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtnGenPswdClick(); }); });
    connect(ButtonSave, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonSaveClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
}

TFormChangePswd::~TFormChangePswd()
{
    if (FormChangePswd == this)
        FormChangePswd = nullptr;
}

// FHandBack is cleared so that Save stores the password; FillLogin needs the index set first, and
// FormShow rebuilds the rules before the modal run.
int TFormChangePswd::ShowFor(int32_t Index, TFormChngPswdMode AMode)
{
    FHandBack = false;
    SetMode(AMode);
    FUserIndex = Index;
    FillLogin();
    FormShow();
    return Dialogs().ShowModal(*this);
}

// With index -1 no user record is read; the login comes from the caller, and FHandBack makes Save
// keep the password for this call instead of storing it.
int TFormChangePswd::ShowResetNew(const std::string &Login, std::string &Password)
{
    SetMode(TFormChngPswdMode::cfmReset);
    FUserIndex = -1;
    FillLogin();
    EditLogin->setText(QString::fromStdString(Login));
    FormShow();
    FHandBack = true;
    FHandedPassword.clear();
    const int result = Dialogs().ShowModal(*this);
    FHandBack = false;
    // Only an accepted dialog hands the password out; the kept copy is cleared so it does not stay
    // in the dialog.
    Password = result == QDialog::Accepted ? FHandedPassword : std::string();
    FHandedPassword.clear();
    return result;
}

void TFormChangePswd::SetMode(TFormChngPswdMode AMode)
{
    FMode = AMode;
    const bool reset = AMode == TFormChngPswdMode::cfmReset;
    setWindowTitle(reset ? "Установить временный пароль" : "Сменить пароль");
    // In reset mode the current password is never read, see CheckCurrentPassword.
    EditOldPswd->setEnabled(!reset);
}

void TFormChangePswd::ClearEdits()
{
    EditLogin->setText(QString());
    for (QLineEdit *edit : {EditNewPswd1, EditNewPswd2, EditOldPswd})
        ClearPasswordEdit(edit);
}

void TFormChangePswd::FillLogin()
{
    // Cleared first, so a previous user's login and passwords never remain when no user is found.
    ClearEdits();
    const TUser *user = UserBase && FUserIndex >= 0 ? UserBase->UserAt(FUserIndex) : nullptr;
    if (user)
        EditLogin->setText(QString::fromStdString(user->GetLogin()));
}

void TFormChangePswd::FormShow()
{
    // The eye another user left open stays closed for the next one.
    EditNewPswd1->setEchoMode(QLineEdit::Password);
    // Labels are rebuilt on each show, since the policy may have changed since the last one.
    BuildRuleLabels();
    for (QLabel *label : RuleLabels)
        SetTextColor(label, clDefault);
    // The dialog starts from Rejected, so closing it without saving reports Rejected.
    setResult(QDialog::Rejected);
    // The rule texts change with the policy: the height follows them.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout()->activate();
    setFixedSize(FormWidth, heightForWidth(FormWidth) > 0 ? heightForWidth(FormWidth) : sizeHint().height());
}

void TFormChangePswd::BuildRuleLabels()
{
    if (!UserBase)
        return;
    std::string description;
    UserBase->Policy().GetDescription(description);
    std::vector<QString> lines;
    // One label per non-empty line of the policy's description; label k is later read against bit
    // k of the check result.
    for (const QString &line : QString::fromStdString(description).split('\n', Qt::SkipEmptyParts))
        lines.push_back(line);
    const int width = FormWidth - 4 * Border;
    for (size_t k = 0; k < lines.size(); ++k) {
        // Labels are kept across shows and a new one is made only when the lines outnumber them.
        if (k == RuleLabels.size()) {
            auto *label = PlainLabel({}, PanelPswdRules);
            SetPixelFont(label);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            label->setContentsMargins(Border, Border, Border, Border);
            PanelPswdRules->layout()->addWidget(label);
            RuleLabels.push_back(label);
        }
        QLabel *label = RuleLabels[k];
        label->setWordWrap(false);
        // The line is broken beforehand by WrapLine with the label's own font, at the colon first.
        label->setText(WrapLine(lines[k], label->fontMetrics(), width));
        label->setWordWrap(true);
    }
}

void TFormChangePswd::EditNewPswd1Change()
{
    // Keys pressed with Ctrl (copying, pasting) leave the colours as they were.
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)
        return;
    ColourRules();
}

void TFormChangePswd::ColourRules()
{
    if (!UserBase)
        return;
    const TCheckPswdResult result = UserBase->Policy().CheckPassword(EditNewPswd1->text().toStdString());
    for (size_t k = 0; k < RuleLabels.size(); ++k)
        SetTextColor(RuleLabels[k], result & (1u << k) ? clRed : clDefault);
}

void TFormChangePswd::BitBtn1Click()
{
    EditNewPswd1->setEchoMode(EditNewPswd1->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                               : QLineEdit::Password);
}

void TFormChangePswd::BitBtnGenPswdClick()
{
    if (!UserBase)
        return;
    const TPswdPolicy &policy = UserBase->Policy();
    int least = 0;
    // Each character class of the policy with its comparison and count.
    const std::pair<TRuleComparison, int32_t> classes[] = {{policy.UpperCmp(), policy.UpperCount()},
                                                           {policy.LowerCmp(), policy.LowerCount()},
                                                           {policy.DigitCmp(), policy.DigitCount()},
                                                           {policy.SpecialCmp(), policy.SpecialCount()}};
    for (const auto &[cmp, count] : classes)
        if (cmp == rcGe || cmp == rcGt || cmp == rcEq)
            least += count;
    // A password shorter than the minimum length is one the checker refuses.
    least = std::max(least, policy.MinLength());
    if (SpinEditGenPswd->value() < least)
        SpinEditGenPswd->setValue(least); // the spin edit keeps 1..255
    std::string password;
    // On failure the message tells contradicting requirements, per the policy's Conflict, from a
    // length that cannot be met.
    if (!policy.GeneratePassword(password, static_cast<uint8_t>(SpinEditGenPswd->value()), false)) {
        Dialogs().ShowMessage(policy.Conflict() ? "Невозможно сгенерировать пароль: требования к составу пароля "
                                                  "противоречат друг другу."
                                                : "Не удалось сгенерировать пароль заданной длины, соответствующий "
                                                  "требованиям. Измените длину пароля.");
        return;
    }
    EditNewPswd1->setText(QString::fromStdString(password));
    EditNewPswd1Change();
}

bool TFormChangePswd::NewPasswordAccepted(const std::string &Password)
{
    // The checks run in this order, each stopping at its own message: equal entries, length in
    // bytes, then the policy's valid bit.
    if (EditNewPswd1->text() != EditNewPswd2->text()) {
        Dialogs().ShowMessage("Введенные пароли не совпадают");
        return false;
    }
    if (!PasswordKeptWhole(Password)) {
        Dialogs().ShowMessage("Пароль слишком длинный: допускается не более 255 байт (русская буква занимает 2 байта).");
        return false;
    }
    if (!(UserBase->Policy().CheckPassword(Password) & PswdRuleBit(cprValid))) {
        Dialogs().ShowMessage("Пароль не соответствует установленным требованиям.");
        return false;
    }
    return true;
}

TCheckUserResult TFormChangePswd::CheckCurrentPassword()
{
    // Only the user who knows the password may change it, and guessing it here
    // counts as at the login: once wrong guesses block the account, the user
    // base has logged it out.
    return FMode == TFormChngPswdMode::cfmChange
               ? UserBase->CheckCurrentPassword(FUserIndex, EditOldPswd->text().toStdString())
               : curValid;
}

bool TFormChangePswd::CurrentPasswordAccepted(TCheckUserResult Check)
{
    if (IsPasswordRight(Check))
        return true;
    // A temporary block shows the unblock time and closes the dialog; any other wrong answer keeps
    // it open for another try.
    if (Check == curTempBlocked) {
        Dialogs().ShowMessage("Учетная запись временно заблокирована.\nВремя разблокировки: " +
                              DateTimeText(UserBase->UserAt(FUserIndex)->TempBlockUntil()));
        reject();
    } else {
        Dialogs().ShowMessage("Неверный текущий пароль");
    }
    return false;
}

void TFormChangePswd::ButtonSaveClick()
{
    if (!UserBase)
        return;
    // Control characters are trimmed from the new password before it is checked or stored.
    const std::string password = TrimControls(EditNewPswd1->text().toStdString());
    // The new password is judged before anything is written, so a rejected one costs no write.
    if (!NewPasswordAccepted(password))
        return;
    TCheckUserResult check = curValid;
    bool stored = false;
    {
        // The check of the current password and the new one reach the disk
        // together, and before any box: the program may end while it is open.
        TUserBase::TOneWrite once(*UserBase);
        check = CheckCurrentPassword();
        // The user's record as it was, put back should the write fail.
        TUserRecord before;
        if (const TUser *user = UserBase->UserAt(FUserIndex))
            before = user->GetRec();
        // Nothing is stored after a wrong current password, nor when the password is only handed
        // back.
        if (IsPasswordRight(check) && !FHandBack)
            stored = FMode == TFormChngPswdMode::cfmChange ? UserBase->ChangePassword(FUserIndex, password)
                                                           : UserBase->ResetPassword(FUserIndex, password);
        // A password that could not be saved does not work: the dialog stays,
        // and the user has been told why.
        if (!once.Finish() && stored) {
            UserBase->TakeBack(FUserIndex, before);
            return;
        }
    }
    // Messages about the current password come only after the write has ended.
    if (!CurrentPasswordAccepted(check))
        return;
    if (FHandBack) {
        FHandedPassword = password;
        ClearEdits();
        accept();
        return;
    }
    // Any false answer from the store is reported as reuse of an earlier password.
    if (!stored) {
        Dialogs().ShowMessage("Пароль совпадает с одним из ранее использованных");
        return;
    }
    ClearEdits();
    accept();
}

// Every path that rejects the dialog, not only Cancel, clears the typed passwords.
void TFormChangePswd::reject()
{
    ClearEdits();
    QDialog::reject();
}

bool TFormChangePswd::eventFilter(QObject *Watched, QEvent *Event)
{
    // The confirmation must be typed: neither copied nor pasted.
    if (Watched == EditNewPswd2 && (Event->type() == QEvent::KeyPress || Event->type() == QEvent::ShortcutOverride)) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste)) {
            Event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}
