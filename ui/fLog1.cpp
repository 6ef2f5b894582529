#include "fLog1.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <fstream>
#include <iterator>

#include "uFormKit.h"
#include "uTextHelpers.h"

TFormLog1 *FormLog1 = nullptr;

TFormLog1::TFormLog1(QWidget *Parent) : QDialog(Parent), Home(Parent)
{
    PrepareForm(this, "FormLog1", "Журнал действий", 600, 400, 0);
    setModal(false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    column->addWidget(Memo1);
}

TFormLog1::~TFormLog1()
{
    if (FormLog1 == this)
        FormLog1 = nullptr;
}

void TFormLog1::ShowFile(const std::string &Path, const std::string &Caption)
{
    std::ifstream in(Path, std::ios::binary);
    std::string text;
    if (in)
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad())
        throw EInOutError("Cannot open file \"" + Path + "\"");
    Memo1->setPlainText(Q(text));
    setWindowTitle(Q(Caption));
    FollowModalDialog();
    show();
    raise();
    activateWindow();
}

// A window owned by anything but an open modal dialog opens behind it and
// takes no input until the dialog closes; owned by the dialog it stays above
// it and usable.
void TFormLog1::FollowModalDialog()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == this || modal == parentWidget())
        return;
    SetOwner(modal);
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        connect(dialog, &QDialog::finished, this, &TFormLog1::ReturnHome, Qt::UniqueConnection);
}

void TFormLog1::ReturnHome()
{
    if (auto *dialog = qobject_cast<QDialog *>(parentWidget()))
        disconnect(dialog, &QDialog::finished, this, &TFormLog1::ReturnHome);
    if (parentWidget() == Home)
        return;
    const bool shown = isVisible();
    SetOwner(Home);
    if (shown)
        show();
}

void TFormLog1::SetOwner(QWidget *Owner)
{
    // An open window keeps its place; one not shown yet is placed when shown.
    const bool shown = isVisible();
    const QRect frame = geometry();
    Qt::WindowFlags flags = windowFlags();
    // Above an owner that stays on top, the window must stay on top as well.
    flags.setFlag(Qt::WindowStaysOnTopHint, Owner && Owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    setParent(Owner, flags);
    if (shown)
        setGeometry(frame);
}
