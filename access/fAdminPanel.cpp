/*
 * The administration panel dialog: pages for accounts, password policy, roles and access grants,
 * plus a settings tab that is hidden each time the panel is shown. The pages are built once in the
 * constructor and refilled from the global UserBase by ShowPanel. The users and roles grids choose
 * their button images through callbacks that read the accounts and roles at draw time. A button
 * click changes the base and writes it; when the write fails, the record saved beforehand is put
 * back. The policy page loads the policy into spin boxes and shows durations in words; Save writes
 * every field, then restores the earlier record if the result conflicts or cannot be saved. The
 * access page rebuilds one read-only grid per group that has members.
 */
#include "fAdminPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

#include "fAccessKit.h"
#include "fChangePassword.h"
#include "fDelRole.h"
#include "fTempBlocked.h"
#include "fUserEdit.h"
#include "uAppAuth.h"
#include "uDialogs.h"
#include "uFormKit.h"
#include "uTextHelpers.h"

// Cleared by the destructor only while it still points at this panel.
TFormAdminPanel *FormAdminPanel = nullptr;

namespace {

// Every cell picture is drawn in this 19 × 19 square; the coordinates in the drawing functions
// below are within it.
constexpr int ImageSize = 19;
// Twice the grid's default 24-pixel row, room for the two-line titles of the users grid.
constexpr int TitleRowHeight = 48;

// ---- The pictures of the button cells ----------------------------------------------

QPixmap Blank()
{
    QPixmap image(ImageSize, ImageSize);
    // Transparent, so the button bevel shows around the drawn shape.
    image.fill(Qt::transparent);
    return image;
}

QPixmap PencilImage()
{
    QPixmap image = Blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes are given along the horizontal axis and rotated about the square's centre, so the
    // pencil lies diagonally.
    p.translate(9.5, 9.5);
    p.rotate(-45);
    p.setPen(QPen(QColor(90, 60, 20), 1));
    p.setBrush(QColor(245, 190, 40));
    p.drawRect(QRectF(-5, -2.5, 10, 5));
    p.setBrush(QColor(230, 120, 130));
    p.drawRect(QRectF(5, -2.5, 3, 5));
    QPainterPath tip;
    tip.moveTo(-5, -2.5);
    tip.lineTo(-9, 0);
    tip.lineTo(-5, 2.5);
    tip.closeSubpath();
    p.setBrush(QColor(240, 215, 170));
    p.drawPath(tip);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(-8.2, 0), 0.9, 0.9);
    return image;
}

QPixmap KeyImage()
{
    QPixmap image = Blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 85, 0), 1.2));
    p.setBrush(QColor(235, 185, 30));
    p.drawEllipse(QRectF(1.5, 6, 7, 7));
    p.drawRect(QRectF(8, 8.5, 9, 2));
    p.drawRect(QRectF(13, 10.5, 1.8, 3));
    p.drawRect(QRectF(15.5, 10.5, 1.8, 2.2));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(3.6, 8.1, 2.6, 2.6));
    // A small arrow turning back: the password starts anew.
    p.setPen(QPen(QColor(20, 110, 200), 1.4));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree: the arc starts at 200° and sweeps 250°.
    p.drawArc(QRectF(10, 1, 7, 6), 200 * 16, 250 * 16);
    p.setBrush(QColor(20, 110, 200));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(9, 2.5), QPointF(12.5, 2.5), QPointF(10.3, 5.5)}));
    return image;
}

// A padlock, closed or open, in the given body colour.
QPixmap LockImage(bool Closed, const QColor &Body)
{
    QPixmap image = Blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 70), 2));
    p.setBrush(Qt::NoBrush);
    // The open shackle is moved right and up, so only its right leg meets the body.
    const QRectF shackle = Closed ? QRectF(5, 1.5, 9, 11) : QRectF(9, 0.5, 9, 11);
    p.drawArc(shackle, 0, 180 * 16);
    p.drawLine(QPointF(shackle.right(), 7), QPointF(shackle.right(), 9));
    // Only the closed lock draws its left leg into the body.
    if (Closed)
        p.drawLine(QPointF(shackle.left(), 7), QPointF(shackle.left(), 9));
    p.setPen(QPen(Body.darker(160), 1));
    p.setBrush(Body);
    p.drawRoundedRect(QRectF(3, 8.5, 13, 9.5), 1.5, 1.5);
    p.setBrush(QColor(40, 40, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(9.5, 12.5), 1.4, 1.4);
    p.drawRect(QRectF(9, 12.5, 1, 3));
    return image;
}

// An hourglass, empty or running, in the given frame colour.
QPixmap HourglassImage(bool Running, const QColor &Frame)
{
    QPixmap image = Blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath glass;
    glass.moveTo(5, 3);
    glass.lineTo(14, 3);
    glass.lineTo(10.2, 9.5);
    glass.lineTo(14, 16);
    glass.lineTo(5, 16);
    glass.lineTo(8.8, 9.5);
    glass.closeSubpath();
    p.setPen(QPen(Frame, 1.2));
    p.setBrush(QColor(235, 245, 255));
    p.drawPath(glass);
    if (Running) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(235, 140, 20));
        p.drawPolygon(QPolygonF({QPointF(7, 5.5), QPointF(12, 5.5), QPointF(9.5, 9.5)}));
        p.drawPolygon(QPolygonF({QPointF(9.5, 12), QPointF(13, 15.5), QPointF(6, 15.5)}));
        p.drawRect(QRectF(9.1, 9.5, 0.8, 3));
    }
    // The bars above and below are a darker shade of the frame colour.
    p.setPen(QPen(Frame.darker(130), 2));
    p.drawLine(QPointF(3.5, 2), QPointF(15.5, 2));
    p.drawLine(QPointF(3.5, 17), QPointF(15.5, 17));
    return image;
}

QPixmap CrossImage()
{
    QPixmap image = Blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 30, 30), 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4.5, 4.5), QPointF(14.5, 14.5));
    p.drawLine(QPointF(14.5, 4.5), QPointF(4.5, 14.5));
    return image;
}

// The tool button's picture: a person with a plus.
QIcon AddUserIcon()
{
    QPixmap image(24, 24);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 110, 170));
    p.drawEllipse(QRectF(4, 2, 9, 9));
    p.drawRoundedRect(QRectF(1, 12, 15, 10), 5, 5);
    p.setBrush(QColor(30, 150, 60));
    p.drawRect(QRectF(17, 9, 3, 11));
    p.drawRect(QRectF(13, 13, 11, 3));
    return QIcon(image);
}

// ---- Controls of the policy page ---------------------------------------------------

QSpinBox *NewSpin(QWidget *Parent)
{
    auto *edit = new QSpinBox(Parent);
    // No bounds of their own: the change handler raises a negative value to 0
    // and the policy clamps what it is given.
    edit->setRange(-INT_MAX, INT_MAX);
    edit->setFixedWidth(90);
    return edit;
}

QDoubleSpinBox *NewDurationSpin(QWidget *Parent)
{
    auto *edit = new QDoubleSpinBox(Parent);
    edit->setDecimals(0);
    // No decimals and a bound of 1e15 seconds; ShowDuration raises a negative value to 0.
    edit->setRange(-1e15, 1e15);
    edit->setFixedWidth(120);
    return edit;
}

// The user base holds an administrator at most a day, whatever the duration.
const char *const AdminTempBlockNote = "Учетная запись администратора блокируется не более чем на сутки";

QLabel *Note(const char *Text)
{
    auto *label = PlainLabel(QString::fromUtf8(Text));
    // Grey text sets the explanatory notes apart from the captions of the values.
    label->setStyleSheet("color: gray;");
    return label;
}

// The text right of a duration: what the seconds come to.
QLabel *HintLabel()
{
    auto *label = PlainLabel();
    label->setWordWrap(true);
    return label;
}

QComboBox *NewRuleCombo(QWidget *Parent)
{
    auto *combo = new QComboBox(Parent);
    // The item order is the order of the comparison values: LoadPolicy uses a comparison as the
    // index, and Save casts the index back.
    combo->addItems({">=", ">", "=", "<", "<="});
    return combo;
}

// One character class of the policy in one row: its set, comparison, count
// and default button.
QGroupBox *ClassGroup(const char *Title, QLineEdit *&Mask, QComboBox *&Rule, QSpinBox *&Count, QPushButton *&Default,
                      const char *Hint)
{
    auto *group = new QGroupBox(QString::fromUtf8(Title));
    auto *grid = new QGridLayout(group);
    Mask = new QLineEdit(group);
    Mask->setPlaceholderText(QString::fromUtf8(Hint));
    Rule = NewRuleCombo(group);
    Count = NewSpin(group);
    Default = new QPushButton("По умолчанию", group);
    // Enter in the class's edit does not press this button.
    Default->setAutoDefault(false);
    grid->addWidget(PlainLabel("Допустимые символы"), 0, 0);
    grid->addWidget(Mask, 0, 1);
    grid->setColumnStretch(1, 1);
    grid->addWidget(Rule, 0, 2);
    grid->addWidget(PlainLabel("Количество"), 0, 3, Qt::AlignRight);
    grid->addWidget(Count, 0, 4);
    grid->addWidget(Default, 0, 5);
    return group;
}

// A row of the policy page: the label, the spin edit and what stands right of it.
void AddValueRow(QGridLayout *Grid, const char *Caption, QWidget *Edit, QWidget *Right = nullptr)
{
    const int row = Grid->rowCount();
    // Each call appends a row below those already in Grid.
    Grid->addWidget(PlainLabel(QString::fromUtf8(Caption)), row, 0);
    Grid->addWidget(Edit, row, 1);
    if (Right)
        Grid->addWidget(Right, row, 2);
}

void AddNoteRow(QGridLayout *Grid, const char *Text) { Grid->addWidget(Note(Text), Grid->rowCount(), 0, 1, 3); }

// The text followed by the number, e.g. Title("PanelGroup", 3) gives "PanelGroup3".
std::string Title(const char *Text, int32_t Value) { return Text + IntToText(Value); }

// 0 marks a moment that was never set and shows as "-".
std::string DateOrDash(TDateTime Value) { return Value == 0 ? "-" : DateTimeText(Value); }

// Item row 1 is account 0; with no user base there is no account.
TUser *AccountOfRow(int Row) { return UserBase ? UserBase->UserAt(Row - 1) : nullptr; }

TRole *RoleOfRow(int Row) { return UserBase ? UserBase->RoleAt(Row - 1) : nullptr; }

} // namespace

// The draw-cell handlers return img* values that index this list, so its order fixes which picture
// each button shows.
std::vector<QPixmap> UserMngImages()
{
    return {PencilImage(),
            KeyImage(),
            LockImage(true, QColor(215, 45, 45)),
            LockImage(false, QColor(60, 170, 70)),
            HourglassImage(false, QColor(110, 130, 150)),
            HourglassImage(true, QColor(190, 90, 10)),
            CrossImage()};
}

// ---- Creation --------------------------------------------------------------------------

TFormAdminPanel::TFormAdminPanel(QWidget *Parent) : QDialog(Parent)
{
    PrepareForm(this, "FormAdminPanel", "Панель администратора", 1094, 668, fsOnTop);
    // The panel may be narrower than the accounts grid; the grid then scrolls sideways.
    setMinimumWidth(750);
    setWindowIcon(QApplication::windowIcon());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    PageControlAdmin = new QTabWidget(this);
    PageControlAdmin->setObjectName("PageControlAdmin");
    column->addWidget(PageControlAdmin);
    MakeUsersPage();
    MakePolicyPage();
    MakeRolesPage();
    MakeAccessPage();
    // Added empty here; ShowPanel hides it on every show.
    TabSettings = new QWidget;
    PageControlAdmin->addTab(TabSettings, "Настройки");
    PageControlAdmin->setCurrentWidget(TabUsers);
    // The toolkit's fonts need wider columns than the panel's width leaves:
    // the panel widens to show every column of the accounts.
    int columns = 0;
    // The widths have already been raised by SetColumn to fit each title.
    for (int c = 0; c < StringGridUsers->columnCount(); ++c)
        columns += StringGridUsers->columnWidth(c);
    // Frames on both sides, room for a vertical scroll bar, and 40 pixels of slack.
    const int margins = 2 * StringGridUsers->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 40;
    // The panel only grows; a wider preset width is kept.
    resize(std::max(width(), columns + margins), height());
}

TFormAdminPanel::~TFormAdminPanel()
{
    if (FormAdminPanel == this)
        FormAdminPanel = nullptr;
}

void TFormAdminPanel::MakeUsersPage()
{
    TabUsers = new QWidget;
    auto *column = new QVBoxLayout(TabUsers);
    ToolBar1 = new QToolBar(TabUsers);
    ToolButton1 = new QToolButton(ToolBar1);
    ToolButton1->setIcon(AddUserIcon());
    ToolButton1->setToolTip("Создать учетную запись");
    ToolBar1->addWidget(ToolButton1);
    column->addWidget(ToolBar1);
    // Twelve columns: the table below, the loop after it and the column numbers used by the users
    // handlers all depend on this count.
    StringGridUsers = new TAdminGrid(12, TabUsers);
    StringGridUsers->setObjectName("StringGridUsers");
    // Wide enough for a whole date and time, and for every status.
    const QFontMetrics metrics = StringGridUsers->fontMetrics();
    // At least 120 pixels, or a full sample date and time plus 12 pixels of padding when that is
    // wider.
    const int dates = std::max(120, metrics.horizontalAdvance("00.00.0000 00:00:00") + 12);
    int statuses = 100;
    // The status column fits the widest status text these six values produce.
    for (TUserStatus status : {usSecurityFail, usAccExpired, usBlocked, usTempBlocked, usNotActive, usActive})
        statuses = std::max(statuses, metrics.horizontalAdvance(QString::fromStdString(UserStatusText(status))) + 12);
    const struct {
        const char *Title;
        TGridColumnKind Kind;
        int Width;
    } columns[] = {{"Ред.", TGridColumnKind::Button, 60},
                   {"Сброс\r\nпароля", TGridColumnKind::Button, 60},
                   {"Постоян.\r\nблок.", TGridColumnKind::Button, 60},
                   {"Времен.\r\nблок.", TGridColumnKind::Button, 60},
                   {"Удалить", TGridColumnKind::Button, 60},
                   {"Пользователь", TGridColumnKind::Text, 120},
                   {"Роль", TGridColumnKind::Text, 120},
                   {"Статус", TGridColumnKind::Text, statuses},
                   {"Последний\r\nвход", TGridColumnKind::Text, dates},
                   {"Дата\r\nсоздания", TGridColumnKind::Text, dates},
                   {"Срок\r\nдействия", TGridColumnKind::Text, dates},
                   {"Бессрочная", TGridColumnKind::Check, 80}};
    // One SetColumn per entry of the table above, with its title, kind and minimum width.
    for (int c = 0; c < 12; ++c)
        StringGridUsers->SetColumn(c, columns[c].Title, columns[c].Kind, columns[c].Width);
    StringGridUsers->SetTitleHeight(TitleRowHeight);
    StringGridUsers->SetImages(UserMngImages());
    // Pictures are chosen at draw time from the live account, so a repaint is enough to show a
    // change of state.
    StringGridUsers->OnButtonImage = [this](int Col, int Row) { return StringGridUsersDrawCell(Col, Row); };
    StringGridUsers->OnButtonClick = [this](int Col, int Row) {
        Guarded([&] { StringGridUsersButtonClick(Col, Row); });
    };
    StringGridUsers->OnMouseDown = [this](Qt::MouseButton Button, int Col, int Row) {
        Guarded([&] { StringGridUsersMouseDown(Button, Col, Row); });
    };
    // A static function that refuses every cell, so no cell of the grid is ever selected.
    StringGridUsers->OnSelectCell = StringGridSelectCell;
    column->addWidget(StringGridUsers, 1);
    connect(ToolButton1, &QToolButton::clicked, this, [this] { Guarded([this] { ToolButton1Click(); }); });
    PageControlAdmin->addTab(TabUsers, "Пользователи");
}

void TFormAdminPanel::MakePolicyPage()
{
    TabPswdPolicy = new QWidget;
    auto *page = new QVBoxLayout(TabPswdPolicy);
    // The values run top to bottom; a window too short for them scrolls.
    auto *scroll = new QScrollArea(TabPswdPolicy);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *values = new QWidget;
    auto *column = new QVBoxLayout(values);
    column->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(values);
    page->addWidget(scroll, 1);

    auto *rows = new QGridLayout;
    rows->setColumnStretch(2, 1);
    SENoRepeatCount = NewSpin(values);
    // This overrides the wide range NewSpin set: the history depth stays between 1 and 10, and it
    // is not connected to SEValueChange.
    SENoRepeatCount->setRange(1, 10);
    SEMinPswdLen = NewSpin(values);
    SEDurationExpired = NewDurationSpin(values);
    LabelDurationExpiredStr = HintLabel();
    SEActivationExpired = NewDurationSpin(values);
    LabelActivationExpiredHint = HintLabel();
    AddValueRow(rows, "Количество неповторяющихся паролей", SENoRepeatCount);
    AddValueRow(rows, "Минимальная длина пароля", SEMinPswdLen);
    AddValueRow(rows, "Срок действия текущего пароля (в секундах)", SEDurationExpired, LabelDurationExpiredStr);
    AddValueRow(rows, "Срок действия временного пароля (в секундах)", SEActivationExpired, LabelActivationExpiredHint);

    auto *blockGroup = new QGroupBox("Временная блокировка при неудачных вводах пароля");
    auto *block = new QGridLayout(blockGroup);
    block->setColumnStretch(2, 1);
    SEPswdFailCount = NewSpin(blockGroup);
    SETempBlockDuration = NewDurationSpin(blockGroup);
    LabelTempBlockDurationStr = HintLabel();
    AddValueRow(block, "Количество неверных вводов до блокировки", SEPswdFailCount);
    AddNoteRow(block, "0 - нет ограничений по количеству неверных вводов пароля");
    AddValueRow(block, "Срок временной блокировки (в секундах)", SETempBlockDuration, LabelTempBlockDurationStr);
    AddNoteRow(block, AdminTempBlockNote);
    // The block group spans the three columns of the rows grid.
    rows->addWidget(blockGroup, rows->rowCount(), 0, 1, 3);

    CheckBoxCyrillic = new QCheckBox("Разрешить буквы кириллицы в составе пароля");
    rows->addWidget(CheckBoxCyrillic, rows->rowCount(), 0, 1, 3);
    SERepeatCharSequence = NewSpin(values);
    AddValueRow(rows, "Максимальное количество одинаковых символов подряд", SERepeatCharSequence);
    AddNoteRow(rows, "0 - допускается любое количество одинаковых символов подряд");
    column->addLayout(rows);

    column->addWidget(ClassGroup("Правила для заглавных букв", EditUpperCaseMask, CBRuleUpC, SEUpC, ButtonDefUpperCase,
                                 DefUpperSet));
    column->addWidget(
        ClassGroup("Правила для строчных букв", EditLwCMask, CBRuleLwC, SELwC, ButtonDefLowerCase, DefLowerSet));
    column->addWidget(ClassGroup("Правила для цифр", EditDigitMask, CBRuleDig, SEDig, ButtonDefDigit, DefDigitSet));
    QGroupBox *special = ClassGroup("Правила для специальных символов:", EditSpecSymbMask, CBRuleSpec, SESpec,
                                    ButtonDefSpecSymb, "!@#$%^&*");
    CheckBoxSpecSymb1st = new QCheckBox("Пароль может начинаться со специального символа", special);
    // A second row below the class's controls, spanning all six columns of the grid ClassGroup
    // made.
    static_cast<QGridLayout *>(special->layout())->addWidget(CheckBoxSpecSymb1st, 1, 0, 1, 6);
    column->addWidget(special);
    column->addStretch(1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    ButtonSave = AddDialogButton(bottom, "Сохранить");
    page->addLayout(bottom);

    // Each of these spins has its negative values raised to 0 as they are entered.
    for (QSpinBox *edit : {SEMinPswdLen, SEPswdFailCount, SERepeatCharSequence, SEUpC, SELwC, SEDig, SESpec})
        connect(edit, &QSpinBox::valueChanged, this, [this, edit] { SEValueChange(edit); });
    // Every change of a duration refreshes its hint.
    connect(SEDurationExpired, &QDoubleSpinBox::valueChanged, this, [this] { SEDurationExpiredChange(); });
    connect(SEActivationExpired, &QDoubleSpinBox::valueChanged, this, [this] { SEActivationExpiredChange(); });
    connect(SETempBlockDuration, &QDoubleSpinBox::valueChanged, this, [this] { SETempBlockDurationChange(); });
    connect(ButtonSave, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonSaveClick(); }); });
    connect(ButtonDefUpperCase, &QPushButton::clicked, this, [this] { ButtonDefUpperCaseClick(); });
    connect(ButtonDefLowerCase, &QPushButton::clicked, this, [this] { ButtonDefLowerCaseClick(); });
    connect(ButtonDefDigit, &QPushButton::clicked, this, [this] { ButtonDefDigitClick(); });
    connect(ButtonDefSpecSymb, &QPushButton::clicked, this, [this] { ButtonDefSpecSymbClick(); });
    PageControlAdmin->addTab(TabPswdPolicy, "Политика паролей");
}

void TFormAdminPanel::MakeRolesPage()
{
    TabRoles = new QWidget;
    auto *column = new QVBoxLayout(TabRoles);
    StringGridRole = new TAdminGrid(5, TabRoles);
    StringGridRole->setObjectName("StringGridRole");
    StringGridRole->SetColumn(0, "Ред.", TGridColumnKind::Button, 60);
    StringGridRole->SetColumn(1, "Блок.", TGridColumnKind::Button, 60);
    StringGridRole->SetColumn(2, "Удалить", TGridColumnKind::Button, 60);
    StringGridRole->SetColumn(3, "Роль", TGridColumnKind::Text, 120);
    StringGridRole->SetColumn(4, "Описание", TGridColumnKind::Text, 735);
    StringGridRole->SetImages(UserMngImages());
    StringGridRole->OnButtonImage = [this](int Col, int Row) { return StringGridRoleDrawCell(Col, Row); };
    StringGridRole->OnButtonClick = [this](int Col, int Row) {
        Guarded([&] { StringGridRoleButtonClick(Col, Row); });
    };
    StringGridRole->OnSelectCell = StringGridSelectCell;
    column->addWidget(StringGridRole);
    PageControlAdmin->addTab(TabRoles, "Роли");
}

void TFormAdminPanel::MakeAccessPage()
{
    TabAccess = new QWidget;
    auto *column = new QVBoxLayout(TabAccess);
    ScrollBoxAccess = new QScrollArea(TabAccess);
    ScrollBoxAccess->setObjectName("ScrollBoxAccess");
    ScrollBoxAccess->setWidgetResizable(true);
    AccessHolder = new QWidget;
    auto *panels = new QVBoxLayout(AccessHolder);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(0);
    panels->addStretch(1);
    ScrollBoxAccess->setWidget(AccessHolder);
    column->addWidget(ScrollBoxAccess);
    PageControlAdmin->addTab(TabAccess, "Доступ");
}

// ---- Showing ------------------------------------------------------------------------------

void TFormAdminPanel::ShowPanel()
{
    // What other copies of the program have changed since is shown, and changed further.
    if (UserBase)
        UserBase->RereadChanged();
    // The policy loads before the grids fill; the access page comes last, as it reads the roles
    // and groups that are current by then.
    LoadPolicy();
    FillUsers();
    FillRoles();
    BuildAccessPanels();
    // The settings tab is hidden again on every show.
    PageControlAdmin->setTabVisible(PageControlAdmin->indexOf(TabSettings), false);
    Dialogs().ShowModal(*this);
}

// ---- Users page ---------------------------------------------------------------------------

void TFormAdminPanel::FillUsers()
{
    const int32_t count = UserBase ? UserBase->UserCount() : 0;
    // One extra row for the title row; with no user base this leaves the grid empty.
    StringGridUsers->SetRowCount(count + 1);
    for (int32_t i = 0; i < count; ++i)
        FillUserRow(i);
    // Button pictures come from the callbacks and not from cell text, so the viewport is repainted
    // to pick up new states.
    StringGridUsers->viewport()->update();
}

void TFormAdminPanel::FillUserRow(int32_t Index)
{
    const TUser *user = UserBase->UserAt(Index);
    const int row = Index + 1;
    StringGridUsers->SetCell(5, row, user->GetLogin());
    // The account's role is shown by the tag of the role with its ID.
    StringGridUsers->SetCell(6, row, UserBase->RoleTagByID(static_cast<uint32_t>(user->RoleID())));
    StringGridUsers->SetCell(7, row, user->GetStatusText());
    StringGridUsers->SetCell(8, row, DateOrDash(user->LastLogin()));
    StringGridUsers->SetCell(9, row, DateOrDash(user->Created()));
    StringGridUsers->SetCell(10, row, DateOrDash(user->GetAccExpiry()));
    // The check means "no expiry": it is shown checked when the account does not use its expiry.
    StringGridUsers->SetCell(11, row, user->UseAccExpired() ? TAdminGrid::UncheckedValue : TAdminGrid::CheckedValue);
}

TGridButtonImage TFormAdminPanel::StringGridUsersDrawCell(int Col, int Row) const
{
    const TUser *user = AccountOfRow(Row);
    if (!user)
        return {};
    // The block and delete buttons of a system user are drawn greyed.
    const bool sysUser = UserBase->IsSysUser(Row - 1);
    switch (Col) {
    case 0:
        return {imgEdit, false};
    case 1:
        return {imgPswdReset, false};
    case 2:
        return {user->IsBlocked() ? imgBlocked : imgNotBlocked, sysUser};
    case 3:
        // The hourglass runs while the block's end is now or later; an end already past shows the
        // empty glass.
        return {user->TempBlockUntil() < Now() ? imgNoTempBlock : imgTempBlock, false};
    case 4:
        return {imgDelete, sysUser};
    default:
        return {};
    }
}

void TFormAdminPanel::StringGridUsersButtonClick(int Col, int Row)
{
    TUser *user = AccountOfRow(Row);
    if (!user)
        return;
    const int32_t index = Row - 1;
    const std::string login = user->GetLogin();
    // The greyed buttons of a system user do nothing.
    const bool inert = (Col == 2 || Col == 4) && UserBase->IsSysUser(index);
    // For the account logged in, deletion is always refused, and so is a block, permanent or
    // temporary, that would start now; e.g. column 2 on his unblocked account is refused, while
    // lifting a block is allowed.
    if (!inert && IsLoggedInAccount(index)) {
        const bool blocking = (Col == 2 && !user->IsBlocked()) || (Col == 3 && !user->IsTempBlocked());
        const char *fault = Col == 4 ? OwnAccountNotDeleted : blocking ? OwnAccountNotBlocked : nullptr;
        if (fault) {
            Dialogs().ShowMessage(fault);
            return;
        }
    }
    // Recorded before the action, so a logout the action causes can be detected afterwards.
    const bool loggedIn = UserBase->CurrentUser() != nullptr;
    // An inert click maps to -1 and falls to the default case.
    switch (inert ? -1 : Col) {
    case 0:
        if (FormAddEditUser)
            FormAddEditUser->ShowEdit(index);
        break;
    case 1:
        // The administrator logged in sets a password of his own here: the
        // user menu is not his while the panel is open.
        if (IsLoggedInAccount(index)) {
            if (FormChangePswd)
                FormChangePswd->ShowChange(index);
        } else if (Dialogs().AskYesNo("Сбросить пароль пользователя " + login + "?", true) && FormChangePswd)
            FormChangePswd->ShowReset(index);
        break;
    case 2: {
        // The record as it was, for TakeBack to restore if the write fails.
        const TUserRecord before = user->GetRec();
        user->SetBlocked(!user->IsBlocked());
        if (!UserBase->WriteAccounts())
            UserBase->TakeBack(index, before);
        break;
    }
    case 3:
        // An account without a temporary block gets the dialog that sets one; an account with one
        // is asked about lifting it.
        if (!user->IsTempBlocked()) {
            if (FormTempBlock)
                FormTempBlock->ShowFor(index);
        } else if (Dialogs().AskYesNo("Снять временную блокировку с пользователя " + login + "?", false)) {
            const TUserRecord before = user->GetRec();
            // An end of 0 lifts the block.
            user->SetTempBlockUntil(0);
            if (!UserBase->WriteAccounts())
                UserBase->TakeBack(index, before);
        }
        break;
    case 4:
        if (Dialogs().AskYesNo("Вы удаляете учетную запись \"" + login + "\". Продолжить?", true))
            UserBase->DeleteUser(index);
        break;
    default:
        break;
    }
    // Wrong current passwords that blocked his own account, in his password
    // dialog, logged him out: the panel serves only him, and closes.
    if (loggedIn && !UserBase->CurrentUser()) {
        // reject closes the modal panel, so FillUsers is skipped.
        reject();
        return;
    }
    // The grid is refilled after every click, since the action may have changed any account.
    FillUsers();
}

void TFormAdminPanel::StringGridUsersMouseDown(Qt::MouseButton Button, int Col, int Row)
{
    TUser *user = AccountOfRow(Row);
    // Only left presses on the expiry check column of an account other than a system user act.
    if (Button != Qt::LeftButton || Col != 11 || !user || UserBase->IsSysUser(Row - 1))
        return;
    // A press flips the setting; the new value is the opposite of the current one.
    const bool useExpiry = !user->UseAccExpired();
    // Turning expiry on for the account logged in is refused when its stored expiry is less than a
    // day away.
    if (ExpiryShutsOutLoggedInAccount(Row - 1, useExpiry, user->GetRec().AccExpiry)) {
        Dialogs().ShowMessage(OwnAccountExpiresTooSoon);
        return;
    }
    const TUserRecord before = user->GetRec();
    user->SetUseAccExpired(useExpiry);
    if (!UserBase->WriteAccounts())
        UserBase->TakeBack(Row - 1, before);
    // The status and the expiry shown follow the switch.
    FillUserRow(Row - 1);
}

// Shared by every grid of the panel: no cell may become selected.
bool TFormAdminPanel::StringGridSelectCell(int, int) { return false; }

void TFormAdminPanel::ToolButton1Click()
{
    if (FormAddEditUser)
        FormAddEditUser->ShowAdd();
    // Refilled whether the editor added an account or was closed without one.
    FillUsers();
}

// ---- Roles page ---------------------------------------------------------------------------

void TFormAdminPanel::FillRoles()
{
    const int32_t count = UserBase ? UserBase->RoleCount() : 0;
    // One extra row for the title row, as for the users grid.
    StringGridRole->SetRowCount(count + 1);
    for (int32_t i = 0; i < count; ++i) {
        const TRole *role = UserBase->RoleAt(i);
        StringGridRole->SetCell(3, i + 1, role->Tag());
        StringGridRole->SetCell(4, i + 1, role->Descr());
    }
    StringGridRole->viewport()->update();
}

TGridButtonImage TFormAdminPanel::StringGridRoleDrawCell(int Col, int Row) const
{
    const TRole *role = RoleOfRow(Row);
    if (!role)
        return {};
    // Roles that are not user roles have all three buttons greyed; the click handler ignores them
    // too.
    const bool greyed = !role->IsUser();
    switch (Col) {
    case 0:
        return {imgEdit, greyed};
    case 1:
        return {role->Blocked() ? imgBlocked : imgNotBlocked, greyed};
    case 2:
        return {imgDelete, greyed};
    default:
        return {};
    }
}

void TFormAdminPanel::StringGridRoleButtonClick(int Col, int Row)
{
    TRole *role = RoleOfRow(Row);
    // The buttons of administrator and system-user roles are greyed and do nothing.
    if (!role || !role->IsUser())
        return;
    if (Col == 1) {
        role->SetBlocked(!role->Blocked());
        // Whether the roles were kept is told by TellIfRolesNotSaved, from the role model's
        // integrity check.
        UserBase->WriteRoles();
        TellIfRolesNotSaved();
    } else if (Col == 2)
        if (FormDelRole)
            FormDelRole->ShowFor(Row - 1);
    // Deleting a role can move or delete accounts.
    FillRoles();
    // Accounts are refilled as well, since their role column shows role tags.
    FillUsers();
}

// ---- Policy page --------------------------------------------------------------------------

void TFormAdminPanel::LoadPolicy()
{
    if (!UserBase)
        return;
    const TPswdPolicy &policy = UserBase->Policy();
    // The spin values trigger their change handlers, which update the duration hints.
    SENoRepeatCount->setValue(policy.HistoryDepth());
    SEMinPswdLen->setValue(policy.MinLength());
    SEDurationExpired->setValue(double(policy.PswdValiditySec()));
    SEActivationExpired->setValue(double(policy.TempPswdValiditySec()));
    SEPswdFailCount->setValue(policy.FailLimit());
    SETempBlockDuration->setValue(double(policy.TempBlockSec()));
    // Also when the values stay as they were, the hints are shown.
    SEDurationExpiredChange();
    SEActivationExpiredChange();
    SETempBlockDurationChange();
    CheckBoxCyrillic->setChecked(policy.CyrillicAllowed());
    SERepeatCharSequence->setValue(policy.MaxRepeat());
    const struct {
        QLineEdit *Mask;
        QComboBox *Rule;
        QSpinBox *Count;
        const std::string &Set;
        TRuleComparison Cmp;
        int32_t Limit;
    } classes[] = {{EditUpperCaseMask, CBRuleUpC, SEUpC, policy.UpperSet(), policy.UpperCmp(), policy.UpperCount()},
                   {EditLwCMask, CBRuleLwC, SELwC, policy.LowerSet(), policy.LowerCmp(), policy.LowerCount()},
                   {EditDigitMask, CBRuleDig, SEDig, policy.DigitSet(), policy.DigitCmp(), policy.DigitCount()},
                   {EditSpecSymbMask, CBRuleSpec, SESpec, policy.SpecialSet(), policy.SpecialCmp(),
                    policy.SpecialCount()}};
    for (const auto &c : classes) {
        c.Mask->setText(QString::fromStdString(c.Set));
        // Back to the start, so a long set shows its first characters.
        c.Mask->setCursorPosition(0);
        // The comparison value is the combo index, in the order >=, >, =, <, <=.
        c.Rule->setCurrentIndex(c.Cmp);
        c.Count->setValue(c.Limit);
    }
    // The value shown for every field is the policy's, so a Save that was refused or failed is
    // undone on the next show.
    CheckBoxSpecSymb1st->setChecked(policy.SpecialFirstAllowed());
}

void TFormAdminPanel::SEValueChange(QSpinBox *Edit)
{
    // Setting 0 emits valueChanged again, and the handler then runs once more with 0.
    if (Edit->value() < 0)
        Edit->setValue(0);
}

void TFormAdminPanel::ShowDuration(QDoubleSpinBox *Edit, QLabel *Hint, const char *ZeroText)
{
    if (Edit->value() < 0)
        Edit->setValue(0); // which shows the hint again
    // Rounded to whole seconds; 0 shows the page's own text, and any other value its breakdown,
    // e.g. 86400 gives "= 1 сут ".
    const auto seconds = static_cast<int64_t>(std::llround(Edit->value()));
    Hint->setText(seconds == 0 ? QString::fromUtf8(ZeroText) : QString::fromStdString("= " + FormatDuration(seconds)));
}

void TFormAdminPanel::SEDurationExpiredChange()
{
    ShowDuration(SEDurationExpired, LabelDurationExpiredStr, "Срок действия пароля не ограничен");
}

void TFormAdminPanel::SEActivationExpiredChange()
{
    ShowDuration(SEActivationExpired, LabelActivationExpiredHint, "Срок действия временного пароля не ограничен");
}

void TFormAdminPanel::SETempBlockDurationChange()
{
    ShowDuration(SETempBlockDuration, LabelTempBlockDurationStr, "Учетная запись не блокируется");
}

std::string TFormAdminPanel::FormatDuration(int64_t Seconds)
{
    const struct {
        int64_t Divisor;
        const char *Unit;
    } steps[] = {{60, " с"}, {60, " мин "}, {24, " ч "}, {30, " сут "}, {12, " мес "}};
    std::string text;
    int64_t v = Seconds;
    for (const auto &step : steps) {
        // Each step keeps the remainder for its unit and passes the quotient on; e.g. 90061
        // seconds leaves 1 second, 1 minute, 1 hour and 1 day, and only nonzero units are written.
        const int64_t r = v % step.Divisor;
        v /= step.Divisor;
        if (r != 0)
            text = std::to_string(r) + step.Unit + text;
    }
    // What is left after months counts years, written with the locale's digit grouping.
    if (v > 0)
        text = QLocale().toString(qlonglong(v)).toStdString() + " г " + text;
    return text;
}

void TFormAdminPanel::ButtonSaveClick()
{
    if (!UserBase)
        return;
    TPswdPolicy &policy = UserBase->Policy();
    // Nothing of the page is saved when the lifetime is refused.
    const std::string refusal = OwnPasswordLifetimeRefusal(std::llround(SEDurationExpired->value()));
    if (!refusal.empty()) {
        Dialogs().ShowMessage(refusal);
        return;
    }
    // The policy as it was, for restoring after a conflict or a failed write.
    const TPswdPolicyRec before = policy.Rec();
    policy.SetHistoryDepth(SENoRepeatCount->value());
    policy.SetFailLimit(SEPswdFailCount->value());
    // Durations are rounded from the double spin to whole seconds.
    policy.SetTempBlockSec(std::llround(SETempBlockDuration->value()));
    policy.SetPswdValiditySec(std::llround(SEDurationExpired->value()));
    policy.SetTempPswdValiditySec(std::llround(SEActivationExpired->value()));
    policy.SetMaxRepeat(SERepeatCharSequence->value());
    policy.SetMinLength(SEMinPswdLen->value());
    policy.SetCyrillicAllowed(CheckBoxCyrillic->isChecked());
    auto text = [](QLineEdit *Edit) { return Edit->text().toStdString(); };
    policy.SetUpperSet(text(EditUpperCaseMask));
    policy.SetUpperCount(SEUpC->value());
    policy.SetUpperCmp(TRuleComparison(CBRuleUpC->currentIndex()));
    policy.SetLowerSet(text(EditLwCMask));
    policy.SetLowerCount(SELwC->value());
    policy.SetLowerCmp(TRuleComparison(CBRuleLwC->currentIndex()));
    policy.SetDigitSet(text(EditDigitMask));
    policy.SetDigitCount(SEDig->value());
    policy.SetDigitCmp(TRuleComparison(CBRuleDig->currentIndex()));
    policy.SetSpecialSet(text(EditSpecSymbMask));
    policy.SetSpecialCount(SESpec->value());
    policy.SetSpecialCmp(TRuleComparison(CBRuleSpec->currentIndex()));
    policy.SetSpecialFirstAllowed(CheckBoxSpecSymb1st->isChecked());
    // A policy that no password meets would refuse every change of password,
    // the administrator's own renewal at the login too.
    const std::string conflict = policy.ConflictText();
    if (!conflict.empty()) {
        // The conflicting values are undone in the policy but stay typed on the page.
        policy.SetRec(before);
        Dialogs().ShowMessage(conflict);
        return;
    }
    // A policy that could not be saved does not hold: the page keeps what was typed.
    if (!UserBase->WritePolicy())
        policy.SetRec(before);
}

// Each default button only refills its edit; nothing reaches the policy until Save.
void TFormAdminPanel::ButtonDefUpperCaseClick() { EditUpperCaseMask->setText(QString::fromUtf8(DefUpperSet)); }

void TFormAdminPanel::ButtonDefLowerCaseClick() { EditLwCMask->setText(QString::fromUtf8(DefLowerSet)); }

void TFormAdminPanel::ButtonDefDigitClick() { EditDigitMask->setText(QString::fromUtf8(DefDigitSet)); }

void TFormAdminPanel::ButtonDefSpecSymbClick() { EditSpecSymbMask->setText(QString::fromUtf8(DefSpecialSet)); }

// ---- Access page --------------------------------------------------------------------------

void TFormAdminPanel::BuildAccessPanels()
{
    // Removes the group panels of the last show; the layout's trailing stretch is not a widget and
    // stays.
    for (QWidget *panel : AccessHolder->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete panel;
    if (!UserBase)
        return;
    for (int32_t g = 0; g < UserBase->GroupCount(); ++g)
        if (UserBase->GroupAt(g)->MemberCount() > 0)
            AddAccessPanel(g);
}

void TFormAdminPanel::AddAccessPanel(int32_t GroupIndex)
{
    const TAccessGroup *group = UserBase->GroupAt(GroupIndex);
    auto *panel = new QWidget(AccessHolder);
    // Named after the group's index, e.g. "PanelGroup2".
    panel->setObjectName(QString::fromStdString(Title("PanelGroup", GroupIndex)));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *label = PlainLabel(QString::fromStdString(group->Descr()), panel);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(label);

    const int32_t roles = UserBase->RoleCount();
    // Column 0 names the access objects, then one check column per role.
    auto *grid = new TAdminGrid(roles + 1, panel);
    grid->SetColumn(0, "Объект доступа \\ Роль", TGridColumnKind::Text, 140);
    for (int32_t r = 0; r < roles; ++r)
        grid->SetColumn(r + 1, UserBase->RoleAt(r)->Tag(), TGridColumnKind::Check, 120);
    // Read-only: no cell can be selected and no click handler is set, so the checks only show the
    // grants.
    grid->OnSelectCell = StringGridSelectCell;
    grid->SetRowCount(group->MemberCount() + 1);
    for (int32_t m = 0; m < group->MemberCount(); ++m) {
        const TAccessObj *object = UserBase->AccessObjAt(group->Member(m));
        // An unknown object leaves its row empty, and its empty check cells draw unchecked.
        if (!object)
            continue;
        grid->SetCell(0, m + 1, object->Descr());
        // The grants of the role model, shown as they are.
        for (int32_t r = 0; r < roles; ++r)
            grid->SetCell(r + 1, m + 1,
                          UserBase->RoleAt(r)->HasAccess(object->ID()) ? TAdminGrid::CheckedValue
                                                                       : TAdminGrid::UncheckedValue);
    }
    column->addWidget(grid, 1);
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    // Room for each row, title row included, at the fixed 24 pixels, plus twice the label; e.g. 3
    // members give 4 × 24 = 96 pixels plus the label twice.
    panel->setFixedHeight(2 * label->sizeHint().height() + grid->RowCount() * rowHeight);
    // Inserted before the trailing stretch, so the panels stack top to bottom in group order and
    // the stretch stays last.
    static_cast<QVBoxLayout *>(AccessHolder->layout())->insertWidget(AccessHolder->layout()->count() - 1, panel);
}
