// Where the dialogs of the main window open.
#include <gtest/gtest.h>

#include <QTest>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include "OpeningPlace.h"
#include "fBlocs.h"
#include "fGlobal.h"
#include "fHelp.h"
#include "fInstruc.h"
#include "fLink.h"
#include "fLog1.h"
#include "fProps.h"
#include "fServer.h"
#include "fVar.h"
#include "fVid.h"
#include "uKDSCore.h"

namespace {

class FormKit : public ::testing::Test {
protected:
    FormKit()
    {
        InitProject();
        Owner.setGeometry(100, 80, 600, 440);
        Owner.show();
    }
    ~FormKit() override { FreeProject(); }

    QWidget Owner;
};

} // namespace

// Each window is made once and shown again and again; it opens at one place,
// its client area centred on its owner.
TEST_F(FormKit, ReusedDialogsOpenAtOnePlaceCentredOnTheirOwner)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Owner));
    const std::vector<std::function<QDialog *()>> Makers = {
        [&] { return new TFormProps(&Owner); },
        [&] { return new TFormGlobal(&Owner); },
        [&] { return new TFormHelp(&Owner); },
        [&] { return new TFormVid(&Owner); },
        [&] { return new TFormLink(&Owner); },
        [&] { return new TFormServer(&Owner); },
        [&] { return new TFormVar(&Owner); },
        [&] { return new TFormViewLogs(&Owner); },
        [&] { return new TFormBlocs(&Owner); },
    };
    for (const auto &Make : Makers) {
        const std::unique_ptr<QDialog> Window(Make());
        ExpectOpensAtOnePlaceCentredOn(*Window, Owner);
    }
}

// The text window opened over a modal dialog is handed to the dialog while it
// is open, and back when the dialog closes: it stays where it is.
TEST_F(FormKit, AWindowTheProgramPlacesKeepsItsPlace)
{
    TFormLog1 Log(&Owner);
    Log.show();
    Log.setGeometry(QRect(30, 40, 300, 200));
    TFormVid Modal(&Owner);
    Modal.setModal(true);
    Modal.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &Modal);
    const std::string Path = ::testing::TempDir() + "formkit.log";
    {
        std::ofstream(Path) << "text";
    }
    Log.ShowFile(Path, "Журнал");
    EXPECT_EQ(Log.parentWidget(), &Modal);
    EXPECT_EQ(RectText(Log.geometry()), "30,40 300x200");
    Modal.reject();
    EXPECT_EQ(Log.parentWidget(), &Owner);
    EXPECT_TRUE(Log.isVisible());
    EXPECT_EQ(RectText(Log.geometry()), "30,40 300x200");
    std::remove(Path.c_str());
}
