// The access windows as the program makes them for a user base.
#include <gtest/gtest.h>

#include <QTest>

#include <memory>

#include "OpeningPlace.h"
#include "UserBaseFixture.h"
#include "fAccessWindows.h"
#include "fAdminPanel.h"
#include "fChangePassword.h"
#include "fDelRole.h"
#include "fTempBlocked.h"
#include "fUserAuth.h"
#include "fUserEdit.h"

namespace {

class AccessWindows : public TUserBaseFixture {
protected:
    void SetUp() override
    {
        TUserBaseFixture::SetUp();
        Owner.setGeometry(100, 80, 600, 440);
        Owner.show();
        SetAccessWindowsMaker([this](TUserBase &Base) { return std::make_unique<TAccessWindowsQt>(Base, &Owner); });
        StartUserBase(nullptr);
    }

    QWidget Owner;
};

} // namespace

// Each window is made once and shown again and again; it opens at one place,
// its client area centred on its owner: the main window, or the panel for
// the dialogs the panel opens.
TEST_F(AccessWindows, EachOpensAtOnePlaceCentredOnItsOwner)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Owner));
    for (QDialog *Window : std::initializer_list<QDialog *>{FormAuth, FormChangePswd, FormAdminPanel, FormAddEditUser}) {
        ASSERT_NE(Window, nullptr);
        ExpectOpensAtOnePlaceCentredOn(*Window, Owner);
    }
    FormAdminPanel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FormAdminPanel));
    for (QDialog *Window : std::initializer_list<QDialog *>{FormTempBlock, FormDelRole}) {
        ASSERT_NE(Window, nullptr);
        ExpectOpensAtOnePlaceCentredOn(*Window, *FormAdminPanel);
    }
    FormAdminPanel->hide();
}
