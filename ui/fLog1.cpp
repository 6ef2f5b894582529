#include "fLog1.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <fstream>
#include <iterator>

#include "uFormKit.h"
#include "uTextHelpers.h"

TFormLog1 *FormLog1 = nullptr;

TFormLog1::TFormLog1(QWidget *Parent) : QDialog(Parent)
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
    show();
    raise();
}
