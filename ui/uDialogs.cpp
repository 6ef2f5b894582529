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
#include <QVBoxLayout>

#include <cstdlib>
#include <exception>

#include "uQtCanvas.h"

namespace {

TDialogs RealDialogs;
TDialogs *Current = &RealDialogs;

QString Q(const std::string &s) { return QString::fromStdString(s); }

QWidget *Owner() { return QApplication::activeWindow(); }

// A message box whose standard buttons speak the program's language, like
// every other text of it; gives the button pressed.
QMessageBox::StandardButton Ask(QMessageBox::Icon Icon, const char *Title, const std::string &Text,
                                QMessageBox::StandardButtons Buttons, const QString &Details = {})
{
    QMessageBox box(Icon, QString::fromUtf8(Title), Q(Text), Buttons, Owner());
    const std::pair<QMessageBox::StandardButton, const char *> names[] = {
        {QMessageBox::Cancel, "Отмена"}, {QMessageBox::Yes, "Да"},      {QMessageBox::No, "Нет"},
        {QMessageBox::Retry, "Повтор"},  {QMessageBox::Abort, "Завершить"}};
    for (const auto &[button, name] : names)
        if (QAbstractButton *b = box.button(button))
            b->setText(QString::fromUtf8(name));
    if (!Details.isEmpty())
        box.setInformativeText(Details);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

TDialogs &Dialogs() { return *Current; }
void SetDialogs(TDialogs *Replacement) { Current = Replacement ? Replacement : &RealDialogs; }

void TDialogs::ShowMessage(const std::string &Text)
{
    QMessageBox::information(Owner(), QApplication::applicationName(), Q(Text));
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
    QMessageBox::critical(Owner(), "Ошибка", Q(Text), QMessageBox::Ok);
}

void TDialogs::ShowRetryError(const std::string &Text)
{
    Ask(QMessageBox::Critical, "Ошибка", Text, QMessageBox::Retry);
}

bool TDialogs::ShowUncaughtError(const std::string &Text)
{
    return Ask(QMessageBox::Critical, "Ошибка", Text, QMessageBox::Ok | QMessageBox::Abort,
               "OK: продолжить работу. Завершить: закончить работу программы сейчас же.") != QMessageBox::Abort;
}

bool TDialogs::ChooseOpenFile(std::string &Name)
{
    const QString file = QFileDialog::getOpenFileName(Owner(), "Открыть", Q(Name));
    if (file.isEmpty())
        return false;
    Name = file.toStdString();
    return true;
}

bool TDialogs::ChooseSaveFile(std::string &Name)
{
    const QString file = QFileDialog::getSaveFileName(Owner(), "Сохранить", Q(Name));
    if (file.isEmpty())
        return false;
    Name = file.toStdString();
    return true;
}

bool TDialogs::ChooseColor(int32_t &Color)
{
    // System colour codes start the dialog on the colour they stand for.
    const QColor chosen = QColorDialog::getColor(ColorToQColor(Color), Owner());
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
    const QString file = QFileDialog::getOpenFileName(Owner(), "Картинка", Q(Name), filter);
    if (file.isEmpty())
        return false;
    Name = file.toStdString();
    return true;
}

bool TDialogs::ChooseFont(TFont &Font)
{
    QDialog box(Owner());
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
