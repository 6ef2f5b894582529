#include "uDialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QImageReader>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "uQtCanvas.h"
#include "uRunWindow.h"

namespace {

TDialogs RealDialogs;
TDialogs *Current = &RealDialogs;

QString Q(const std::string &s) { return QString::fromStdString(s); }

// While a run-time window is shown (it stays on top of the program), a
// window opened now stays on top as well, above it, whoever owns it.
void KeepAboveRunWindows(QWidget &Window)
{
    if (TRunWindowBase::Topmost())
        Window.setWindowFlag(Qt::WindowStaysOnTopHint);
}

// A message box whose standard buttons speak the program's language, like
// every other text of it.
void NameButtons(QMessageBox &Box)
{
    const std::pair<QMessageBox::StandardButton, const char *> names[] = {
        {QMessageBox::Cancel, "Отмена"}, {QMessageBox::Yes, "Да"},      {QMessageBox::No, "Нет"},
        {QMessageBox::Retry, "Повтор"},  {QMessageBox::Abort, "Завершить"}};
    for (const auto &[button, name] : names)
        if (QAbstractButton *b = Box.button(button))
            b->setText(QString::fromUtf8(name));
}

// What every message box of the program gets: its text as typed, buttons in
// its language, a place above the run-time windows, and the details under
// the text.
void Dress(QMessageBox &Box, const QString &Details)
{
    Box.setTextFormat(Qt::PlainText);
    NameButtons(Box);
    KeepAboveRunWindows(Box);
    if (!Details.isEmpty())
        Box.setInformativeText(Details);
}

// Gives the button pressed.
QMessageBox::StandardButton Ask(QMessageBox::Icon Icon, const QString &Title, const std::string &Text,
                                QMessageBox::StandardButtons Buttons)
{
    QMessageBox box(Icon, Title, Q(Text), Buttons, DialogOwner());
    Dress(box, {});
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

const char *const UncaughtTitle = "Ошибка";
const char *const UncaughtDetails = "OK: продолжить работу. Завершить: закончить работу программы сейчас же.";

// The box of an error nobody caught, waiting or not. Escape, Alt+F4 and the
// title bar's close go on, as OK does: the toolkit would take "Завершить" as
// the box's escape, and a habit would end the run and lose unsaved work.
// Only a click on "Завершить" ends the program.
void DressUncaught(QMessageBox &Box)
{
    Dress(Box, UncaughtDetails);
    Box.setEscapeButton(QMessageBox::Ok);
}

// Moves a window that would cover its owner beside it: below it, or above
// it when there is no room below, so that both can be reached. Until the
// window manager has framed the new window its frame is its client area, and
// it is placed by its client area; the owner's frame stands in for the frame
// to come, so that at worst a gap is left, never an overlap.
void PlaceBeside(QWidget &Window, const QWidget &Owner)
{
    const QScreen *screen = Owner.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect owner = Owner.frameGeometry();
    const QRect inner = Owner.geometry();
    const QMargins border = Window.frameGeometry() != Window.geometry()
                                ? QMargins()
                                : QMargins(inner.left() - owner.left(), inner.top() - owner.top(),
                                           owner.right() - inner.right(), owner.bottom() - inner.bottom());
    QRect frame = Window.frameGeometry().marginsAdded(border);
    frame.moveLeft(std::clamp(owner.left(), area.left(), std::max(area.left(), area.right() - frame.width())));
    frame.moveTop(owner.bottom() + 1);
    if (frame.bottom() > area.bottom())
        frame.moveBottom(owner.top() - 1);
    if (frame.top() < area.top())
        return;
    Window.move(frame.topLeft() + QPoint(border.left(), border.top()));
}

} // namespace

QWidget *DialogOwner()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *run = TRunWindowBase::Topmost())
        return run;
    return QApplication::activeWindow();
}

TDialogs &Dialogs() { return *Current; }
void SetDialogs(TDialogs *Replacement) { Current = Replacement ? Replacement : &RealDialogs; }

void TDialogs::ShowMessage(const std::string &Text)
{
    Ask(QMessageBox::NoIcon, QApplication::applicationName(), Text, QMessageBox::Ok);
}

bool TDialogs::ConfirmWarning(const std::string &Text)
{
    return Ask(QMessageBox::Warning, "Предупреждение", Text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

bool TDialogs::AskYesNo(const std::string &Text, bool Warning)
{
    const auto buttons = QMessageBox::Yes | QMessageBox::No;
    const auto answer = Warning ? Ask(QMessageBox::Warning, "Предупреждение", Text, buttons)
                                : Ask(QMessageBox::Question, "Подтверждение", Text, buttons);
    return answer == QMessageBox::Yes;
}

void TDialogs::ShowErrorBox(const std::string &Text)
{
    Ask(QMessageBox::Critical, "Ошибка", Text, QMessageBox::Ok);
}

void TDialogs::ShowRetryError(const std::string &Text)
{
    Ask(QMessageBox::Critical, "Ошибка", Text, QMessageBox::Retry);
}

bool TDialogs::ShowUncaughtError(const std::string &Text)
{
    QMessageBox box(QMessageBox::Critical, UncaughtTitle, Q(Text), QMessageBox::Ok | QMessageBox::Abort,
                    DialogOwner());
    DressUncaught(box);
    return box.exec() != QMessageBox::Abort;
}

// The report belongs to the run-time window it is opened for, not to a
// modal dialog the operator has open meanwhile: it would go with that dialog
// unread.
void TDialogs::ReportError(const std::string &Text)
{
    QWidget *owner = TRunWindowBase::Topmost();
    if (!owner)
        owner = DialogOwner();
    auto *box = new QMessageBox(QMessageBox::Critical, UncaughtTitle, Q(Text), QMessageBox::Ok | QMessageBox::Abort,
                                owner);
    DressUncaught(*box);
    box->setModal(false);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [box](QAbstractButton *Button) {
        if (box->standardButton(Button) == QMessageBox::Abort)
            std::_Exit(EXIT_FAILURE);
    });
    // Opened by the program, not by the operator: the keyboard stays where he
    // works, with the waiting window or a dialog he has open. Blocked by a
    // modal dialog, the report would take the keys he types there and use
    // none; it stays below that dialog too.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->show();
    if (owner)
        PlaceBeside(*box, *owner);
    if (QWidget *modal = QApplication::activeModalWidget())
        modal->raise();
}

bool TDialogs::ChooseOpenFile(std::string &Name)
{
    const QString file = QFileDialog::getOpenFileName(DialogOwner(), "Открыть", Q(Name));
    if (file.isEmpty())
        return false;
    Name = file.toStdString();
    return true;
}

bool TDialogs::ChooseSaveFile(std::string &Name)
{
    const QString file = QFileDialog::getSaveFileName(DialogOwner(), "Сохранить", Q(Name));
    if (file.isEmpty())
        return false;
    Name = file.toStdString();
    return true;
}

bool TDialogs::ChooseColor(int32_t &Color)
{
    // System colour codes start the dialog on the colour they stand for.
    const QColor chosen = QColorDialog::getColor(ColorToQColor(Color), DialogOwner());
    if (!chosen.isValid())
        return false;
    Color = QColorToStored(chosen);
    return true;
}

int TDialogs::ShowModal(QDialog &Window) { return Window.exec(); }

bool TDialogs::ChoosePictureFile(std::string &Name)
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << "*." + QString::fromLatin1(format);
    const QString filter = "Картинки (" + patterns.join(' ') + ");;Все файлы (*)";
    const QString file = QFileDialog::getOpenFileName(DialogOwner(), "Картинка", Q(Name), filter);
    if (file.isEmpty())
        return false;
    Name = file.toStdString();
    return true;
}

bool TDialogs::ChooseFont(TFont &Font)
{
    QDialog box(DialogOwner());
    KeepAboveRunWindows(box);
    box.setWindowTitle("Шрифт");
    auto *layout = new QVBoxLayout(&box);
    auto *fonts = new QFontDialog(StoredToQFont(Font), &box);
    fonts->setOptions(QFontDialog::NoButtons);
    fonts->setWindowFlags(Qt::Widget);
    layout->addWidget(fonts);
    // The toolkit's font dialog has no colour: it stands beside it.
    TColor color = Font.Color;
    auto *colorButton = new QPushButton("Цвет...", &box);
    auto showColor = [&] {
        colorButton->setStyleSheet("QPushButton { color: " + ColorToQColor(color).name() + "; }");
    };
    showColor();
    QObject::connect(colorButton, &QPushButton::clicked, &box, [&] {
        const QColor chosen = QColorDialog::getColor(ColorToQColor(color), &box, "Цвет");
        if (chosen.isValid()) {
            color = QColorToStored(chosen);
            showColor();
        }
    });
    layout->addWidget(colorButton);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    const QFont before = StoredToQFont(Font);
    if (box.exec() != QDialog::Accepted)
        return false;
    const QFont chosen = fonts->currentFont();
    // An untouched font keeps its stored form, defaults included.
    if (chosen.family() != before.family())
        Font.Name = chosen.family().toStdString();
    if (chosen.pointSize() != before.pointSize())
        Font.Size = chosen.pointSize();
    Font.Color = color;
    return true;
}

TColor QColorToStored(const QColor &Color)
{
    return TColor(Color.red() | (Color.green() << 8) | (Color.blue() << 16));
}

QFont StoredToQFont(const TFont &Font)
{
    QFont f = QApplication::font();
    if (Font.Name != "default" && !Font.Name.empty())
        f.setFamily(Q(Font.Name));
    if (Font.Size > 0)
        f.setPointSize(Font.Size);
    else if (Font.Size < 0)
        f.setPixelSize(-Font.Size);
    return f;
}

void ShowUncaught(const char *Text)
{
    if (!Dialogs().ShowUncaughtError(Text))
        std::_Exit(EXIT_FAILURE);
}
