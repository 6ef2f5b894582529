#pragma once
// The user base as the program starts it, with the real access windows, a
// login label on a small window, and the dialogs answered by the test.
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <memory>

#include "FakeDialogs.h"
#include "UserBaseFixture.h"
#include "fAccessWindows.h"
#include "fChangePassword.h"
#include "fTempBlocked.h"
#include "fUserAuth.h"
#include "uLoginLabel.h"

class TAccessWindowsFixture : public TUserBaseFixture {
protected:
    void SetUp() override
    {
        TUserBaseFixture::SetUp();
        Holder = std::make_unique<QWidget>();
        Holder->setGeometry(100, 100, 600, 60);
        auto *row = new QHBoxLayout(Holder.get());
        row->addStretch(1);
        Label = new QLabel("Вход", Holder.get());
        row->addWidget(Label);
        Holder->show();
        LoginLabel = std::make_unique<TLoginLabel>(Label);
        InstallAccessWindows();
        StartUserBase(LoginLabel.get());
    }

    // What the user does in the login dialog: types and presses "Войти".
    static std::function<void(QDialog &)> TypeLogin(const std::string &Login, const std::string &Password)
    {
        return [Login, Password](QDialog &) {
            FormAuth->EditLogin->setText(QString::fromStdString(Login));
            FormAuth->EditPassword->setText(QString::fromStdString(Password));
            FormAuth->ButtonApply->click();
        };
    }

    TFakeDialogs Dialogs;
    std::unique_ptr<QWidget> Holder;
    QLabel *Label = nullptr;
    std::unique_ptr<TLoginLabel> LoginLabel; // outlives the user base, as in the main window
};
