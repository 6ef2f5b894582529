/*
 * Builds the about window: a painted logo beside the product name, a subtitle and a version label,
 * with a read-only, unwrapped description below and an OK button that accepts the dialog. The
 * constructor lays these out on one grid, connects OK and calls FormCreate last, which fills the
 * version label from GetVersionText. The destructor clears the global FormHelp only while it still
 * names this window.
 */
#include "fHelp.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include "fMain.h"
#include "uFormKit.h"

// The destructor resets this to null when it names the window being destroyed, so a caller that
// tests it for null does not reach a deleted dialog.
TFormHelp *FormHelp = nullptr;

namespace {

// Held as UTF-8 bytes and turned into a QString with fromUtf8 when Memo1 is built; NoWrap keeps
// each line as written.
const char *const Description =
    "Среда автоматизации операционных процедур технологических процессов.\n"
    "\n"
    "Процедура рисуется блок-схемой и выполняется оператором шаг за шагом.\n"
    "Возможности:\n"
    " - редактор блок-схем: начало, конец, переходы, условия, выбор,\n"
    "   вычисления на языке скриптов, ввод и вывод, сообщения, задержки,\n"
    "   будильники, подпрограммы, лампочки, индикаторы, клапаны;\n"
    " - пошаговое исполнение с паузой и остановом;\n"
    " - чтение и запись значений на серверах OPC UA;\n"
    " - переменные, серверы и связи переменных с тэгами;\n"
    " - журналы действий оператора и событий;\n"
    " - пользователи, роли и парольная политика;\n"
    " - хранение проекта в файле JSON.\n"
    "________________________________________________\n"
    "\n"
    "Vorn KDS\n"
    "www.example.com\n"
    "Тел.: +7 (000) 000-00-00\n"
    "Тел.: +7 (000) 000-00-01";

// The logo: a small flowchart, start block over a decision.
QPixmap Logo()
{
    // 90 by 90 to match Image1's fixed size, so the picture fills the label exactly; white behind
    // the drawing.
    QPixmap logo(90, 90);
    logo.fill(Qt::white);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 80, 160), 3));
    p.setBrush(QColor(170, 255, 255));
    // Start block: a 40 by 18 box centred on x = 45 (25 + 40 / 2), with its bottom edge at y = 24,
    // where the connecting line begins.
    p.drawRoundedRect(25, 6, 40, 18, 9, 9);
    p.drawLine(45, 24, 45, 36);
    // Decision diamond from (45,36) to (45,72) and 50 wide; its top vertex meets the line's end at
    // (45,36).
    const QPointF diamond[] = {{45, 36}, {70, 54}, {45, 72}, {20, 54}};
    p.drawPolygon(diamond, 4);
    p.drawLine(45, 72, 45, 86);
    return logo;
}

} // namespace

TFormHelp::TFormHelp(QWidget *Parent) : QDialog(Parent)
{
    PrepareForm(this, "FormHelp", "О программе", 540, 310, 0);
    auto *grid = new QGridLayout(this);
    Image1 = new QLabel(this);
    Image1->setFixedSize(90, 90);
    Image1->setPixmap(Logo());
    Label1 = new QLabel("Vorn KDS", this);
    QFont name = Label1->font();
    name.setBold(true);
    name.setPixelSize(26);
    Label1->setFont(name);
    Label2 = new QLabel("Конструктор и исполнитель операционных процедур", this);
    QFont full = Label2->font();
    full.setPixelSize(16);
    Label2->setFont(full);
    Label2->setWordWrap(true);
    Label3 = new QLabel("Версия", this);
    Memo1 = new QPlainTextEdit(QString::fromUtf8(Description), this);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Read, selected and copied, never changed; Enter is left to OK.
    Memo1->setReadOnly(true);
    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setDefault(true);

    // The logo spans rows 0 to 2 beside the three labels. Row 3, the description, takes all spare
    // height, and column 1 takes all spare width.
    grid->addWidget(Image1, 0, 0, 3, 1, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(Label1, 0, 1);
    grid->addWidget(Label2, 1, 1);
    grid->addWidget(Label3, 2, 1);
    grid->addWidget(Memo1, 3, 0, 1, 2);
    grid->addWidget(BitBtn1, 4, 1, Qt::AlignRight);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // Called last, as it sets Label3's text and Label3 must already exist.
    FormCreate();
}

TFormHelp::~TFormHelp()
{
    if (FormHelp == this)
        FormHelp = nullptr;
}

void TFormHelp::FormCreate() { Label3->setText(Q("Версия: " + GetVersionText())); }

void TFormHelp::BitBtn1Click() { accept(); }
