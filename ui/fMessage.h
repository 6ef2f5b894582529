#pragma once
// The message window: shows a message block's text or a valve's text. It can
// close itself after a countdown, or wait until a valve's feedback tag shows
// the expected value, reading it each time the countdown runs out.
#include <QPixmap>

#include <array>
#include <string>
#include <vector>

#include "uRunWindow.h"

class QPlainTextEdit;
class QTimer;

class TFormMessage : public TRunWindowBase {
    Q_OBJECT
public:
    explicit TFormMessage(QWidget *Parent = nullptr);

    void FormCreate();
    void BitBtn1Click();
    void Label2Click();
    // The one-second tick; it runs whether the window is shown or not.
    void Timer1Timer();

    // Blanks the countdown and sets icon, caption and text.
    void Prepare(int Icon, const std::string &Caption, const std::vector<std::string> &Lines);
    void StartCountdown(int32_t ASeconds);
    void StartFeedbackWait(const std::string &Server, const std::string &Tag, const std::string &Value,
                           int32_t ASeconds);

    QLabel *Image1 = nullptr;
    std::array<QPixmap, 4> ImageList1; // alarm, system message, shut-off valve, valve with feedback
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *Label1 = nullptr; // the countdown
    TLinkLabel *Label2 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QTimer *Timer1 = nullptr;

    bool Counting = false;
    int32_t Seconds = 0;
    int32_t Elapsed = 0;
    bool WaitFeedback = false;
    std::string FeedbackServer;
    std::string FeedbackTag;
    std::string FeedbackValue;

protected:
    bool CountdownRunning() const override { return Counting; }
    void StopCountdown() override;

private:
    // A feedback read that keeps failing is reported once per wait; the
    // countdown label tells whether the last read failed.
    bool FailureReported = false;

    void EndCountdown();
    void ReadFeedback();
};

extern TFormMessage *FormMessage;
