#pragma once
// The main window's login label as the user base sees it: a caption, a click
// and the place on the screen under which the user menu opens.
#include <QObject>

#include <functional>

#include "uUserBase.h"

class QLabel;

class TLoginLabel : public QObject, public TLoginControl {
    Q_OBJECT
public:
    explicit TLoginLabel(QLabel *Label);
    ~TLoginLabel() override;

    void SetCaption(const std::string &Caption) override;
    void SetOnClick(std::function<void()> Handler) override;
    void ScreenBottomLeft(int &X, int &Y) const override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QLabel *Label;
    std::function<void()> OnClick;
};
