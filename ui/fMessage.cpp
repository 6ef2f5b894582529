#include "fMessage.h"

#include <QGridLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTimer>

#include <algorithm>

#include "fOutput.h"
#include "uDialogs.h"
#include "uFormKit.h"
#include "uLogFiles.h"
#include "uOpcBlocks.h"
#include "uTextHelpers.h"

TFormMessage *FormMessage = nullptr;

namespace {

// The alarm and system icons come from the style; the two valves are drawn:
// a bow-tie valve body, with a feedback bar on the valve with feedback.
QPixmap ValveIcon(bool Feedback)
{
    QPixmap P(80, 80);
    P.fill(Qt::transparent);
    QPainter G(&P);
    G.setRenderHint(QPainter::Antialiasing);
    G.setPen(QPen(Qt::black, 3));
    G.setBrush(Feedback ? QColor(0, 160, 0) : QColor(200, 0, 0));
    const QPointF Body[] = {{10, 30}, {70, 60}, {70, 30}, {10, 60}};
    G.drawPolygon(Body, 4);
    G.drawLine(40, 45, 40, 15);
    G.drawLine(28, 15, 52, 15);
    if (Feedback)
        G.drawRect(34, 66, 12, 10);
    return P;
}

} // namespace

TFormMessage::TFormMessage(QWidget *Parent) : TRunWindowBase(Parent)
{
    setObjectName("FormMessage");
    resize(312, 174);
    ImageList1 = {style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(80, 80),
                  style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(80, 80), ValveIcon(false),
                  ValveIcon(true)};
    Image1 = new QLabel(this);
    Image1->setFixedSize(65, 67);
    Image1->setScaledContents(true);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Label1 = PlainLabel("Осталось", this);
    Label1->setMinimumHeight(Label1->fontMetrics().height());
    Label2 = MakeLinkLabel([this] { Label2Click(); });
    BitBtn1 = MakeNextButton([this] { BitBtn1Click(); });

    auto *Grid = new QGridLayout(this);
    // The countdown has a line of its own: with the note of a failed read it
    // is longer than the room beside the link and the button.
    Grid->addWidget(Image1, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    Grid->addWidget(Memo1, 0, 1, 1, 3);
    Grid->addWidget(Label1, 1, 0, 1, 4);
    Grid->addWidget(Label2, 2, 2);
    Grid->addWidget(BitBtn1, 2, 3, Qt::AlignRight | Qt::AlignBottom);
    Grid->setColumnStretch(1, 1);
    Grid->setRowStretch(0, 1);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { Timer1Timer(); }); });
    Timer1->start();
    FormCreate();
}

void TFormMessage::FormCreate()
{
    Counting = false;
    Seconds = 0;
    Elapsed = 0;
    WaitFeedback = false;
    FeedbackServer.clear();
    FeedbackTag.clear();
    FeedbackValue.clear();
}

void TFormMessage::Prepare(int Icon, const std::string &Caption, const std::vector<std::string> &Lines)
{
    Label1->clear();
    if (Icon >= 0 && Icon < int(ImageList1.size()))
        Image1->setPixmap(ImageList1[Icon]);
    setWindowTitle(QString::fromStdString(Caption));
    SetMemoLines(*Memo1, Lines);
}

void TFormMessage::StartCountdown(int32_t ASeconds)
{
    BeginCountdown();
    Counting = true;
    WaitFeedback = false;
    Elapsed = 0;
    Seconds = ASeconds;
}

void TFormMessage::StartFeedbackWait(const std::string &Server, const std::string &Tag, const std::string &Value,
                                     int32_t ASeconds)
{
    BeginCountdown();
    FailureReported = false;
    Counting = true;
    WaitFeedback = true;
    FeedbackServer = Server;
    FeedbackTag = Tag;
    FeedbackValue = Value;
    Elapsed = 0;
    Seconds = ASeconds;
}

void TFormMessage::StopCountdown()
{
    Counting = false;
    WaitFeedback = false;
    Seconds = 0;
    Elapsed = 0;
}

void TFormMessage::BitBtn1Click()
{
    Counting = false;
    ResumeRun();
}

void TFormMessage::Label2Click() { OpenCurrentBlockDocument(); }

void TFormMessage::Timer1Timer()
{
    if (!Counting)
        return;
    // The feedback is read for the run that commanded the valve: after Stop,
    // or once a new run has begun, the plant is not read again.
    if (WaitFeedback && !RunWaitsForThisShowing()) {
        EndCountdown();
        return;
    }
    // A window waiting behind a modal window has not been seen: a countdown
    // that ran out meanwhile would end the wait of an alarm nobody read.
    if (WaitsToAppear())
        return;
    // A wait that reads again at every tick (a delay of 0 or less, a read
    // that failed) shows 0, never a time past.
    Label1->setText(QString::fromStdString("Осталось " + IntText(std::max(0, Seconds - Elapsed)) + " сек"));
    ++Elapsed;
    if (Elapsed <= Seconds)
        return;
    if (WaitFeedback)
        ReadFeedback();
    else
        EndCountdown();
}

void TFormMessage::EndCountdown()
{
    StopCountdown();
    ResumeAfterCountdown();
}

void TFormMessage::ReadFeedback()
{
    std::string Value;
    try {
        Value = ReadValveFeedback(FeedbackServer, FeedbackTag);
    } catch (const std::exception &E) {
        // Counting stays set and Elapsed past Seconds: the next tick reads
        // again. The report does not wait, so "Далее" can end the wait meanwhile.
        Label1->setText(Label1->text() + ", ошибка чтения");
        if (!FailureReported) {
            FailureReported = true;
            Dialogs().ReportError(E.what());
        }
        return;
    }
    if (Value != FeedbackValue) {
        Elapsed = 0;
        return;
    }
    EndCountdown();
}
