#include "uDialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

#include <cstdlib>
#include <exception>

namespace {

TDialogs RealDialogs;
TDialogs *Current = &RealDialogs;

QString Q(const std::string &s) { return QString::fromStdString(s); }

QWidget *Owner() { return QApplication::activeWindow(); }

} // namespace

TDialogs &Dialogs() { return *Current; }
void SetDialogs(TDialogs *Replacement) { Current = Replacement ? Replacement : &RealDialogs; }

void TDialogs::ShowMessage(const std::string &Text)
{
    QMessageBox::information(Owner(), QApplication::applicationName(), Q(Text));
}

bool TDialogs::ConfirmWarning(const std::string &Text)
{
    return QMessageBox::warning(Owner(), "Предупреждение", Q(Text), QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

bool TDialogs::AskYesNo(const std::string &Text, bool Warning)
{
    const auto buttons = QMessageBox::Yes | QMessageBox::No;
    const auto answer = Warning ? QMessageBox::warning(Owner(), "Предупреждение", Q(Text), buttons)
                                : QMessageBox::question(Owner(), "Подтверждение", Q(Text), buttons);
    return answer == QMessageBox::Yes;
}

void TDialogs::ShowErrorBox(const std::string &Text)
{
    QMessageBox::critical(Owner(), "Ошибка", Q(Text), QMessageBox::Ok);
}

void TDialogs::ShowRetryError(const std::string &Text)
{
    QMessageBox::critical(Owner(), "Ошибка", Q(Text), QMessageBox::Retry);
}

bool TDialogs::ShowUncaughtError(const std::string &Text)
{
    QMessageBox box(QMessageBox::Critical, "Ошибка", Q(Text), QMessageBox::Ok | QMessageBox::Abort, Owner());
    box.setInformativeText("OK: продолжить работу. Abort: завершить программу.");
    return box.exec() != QMessageBox::Abort;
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
    const QColor start(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
    const QColor chosen = QColorDialog::getColor(start, Owner());
    if (!chosen.isValid())
        return false;
    Color = chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
    return true;
}

int TDialogs::ShowModal(QDialog &Window) { return Window.exec(); }

void ShowUncaught(const char *Text)
{
    if (!Dialogs().ShowUncaughtError(Text))
        std::_Exit(EXIT_FAILURE);
}
