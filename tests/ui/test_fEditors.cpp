// The variable, server and link editors on their own: the checks of the
// variable editor, the protocol fields of the server editor and the
// direction button of the link editor.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>

#include "FakeDialogs.h"
#include "fLink.h"
#include "fServer.h"
#include "fVar.h"
#include "uKDSCore.h"
#include "uRadioGroup.h"

namespace {

// The fixture's project holds one variable named a. Adding another a clashes with it, while
// editing does not.
class VarEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The project is cleared before and after each test, so globals left by other tests cannot
        // reach the name checks.
        ClearProject();
        AddVariable("a", 0, "", 0);
    }
    void TearDown() override { ClearProject(); }

    // The result of OK with this name: "ok" or the error shown.
    std::string Ok(const std::string &Name, bool Adding)
    {
        // VarAdding picks the rule the check applies: a clash with an existing name is refused
        // only when adding.
        VarAdding = Adding;
        form.Edit1->setText(QString::fromStdString(Name));
        // The result is reset to Rejected, so an Accepted left by an earlier call cannot pass for
        // this one.
        form.setResult(QDialog::Rejected);
        // Cleared so that an earlier case's message is not read as this one's. With no message and
        // no acceptance, the result is "stays open".
        dialogs.Shown.clear();
        form.BitBtn1Click();
        if (form.result() == QDialog::Accepted)
            return "ok";
        return dialogs.Shown.empty() ? "stays open" : dialogs.Shown.back();
    }

    TFakeDialogs dialogs;
    TFormVar form;
};

} // namespace

TEST_F(VarEditor, StartsWithTheDefaults)
{
    EXPECT_EQ(form.windowTitle().toStdString(), "Свойства переменной");
    EXPECT_EQ(form.Edit1->text().toStdString(), "a");
    EXPECT_EQ(form.Edit2->text().toStdString(), "0");
    EXPECT_EQ(form.Edit3->text().toStdString(), "Переменная");
    ASSERT_EQ(form.ComboBox1->count(), 5);
    EXPECT_EQ(form.ComboBox1->currentIndex(), 0);
    EXPECT_EQ(form.ComboBox1->itemText(4).toStdString(), "DateTime (дата-время)");
}

TEST_F(VarEditor, NameChecks)
{
    const struct {
        const char *Name;
        bool Adding;
        const char *Outcome;
    } cases[] = {
        {"1a", true, "retry: Переменная не должна начинаться с цифры!"},
        {"1a", false, "retry: Переменная не должна начинаться с цифры!"},
        {"a1", true, "ok"},
        {"a", true, "retry: Переменная с таким именем уже существует!"},
        {"a", false, "ok"}, // editing may take another variable's name
        {"A", true, "ok"},  // names are told apart by case
        {"имя с пробелом", true, "ok"},
        {"", true, "retry: Не указано имя переменной!"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Ok(c.Name, c.Adding), c.Outcome) << c.Name << (c.Adding ? " adding" : " editing");
}

TEST_F(VarEditor, AValueThatIsNoNumberKeepsTheEditorOpen)
{
    form.Edit2->setText("e5");
    // BitBtn1Click throws EConvertError on e5, and the result stays Rejected.
    EXPECT_THROW(Ok("b", true), EConvertError);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // A value with a decimal comma, 2,5, is accepted.
    form.Edit2->setText("2,5");
    EXPECT_EQ(Ok("b", true), "ok");
}

TEST(ServerEditor, ProtocolSwitchesTheIPAndPortFields)
{
    TFormServer form;
    EXPECT_EQ(form.windowTitle().toStdString(), "Сервер");
    EXPECT_EQ(form.Edit1->text().toStdString(), "server");
    EXPECT_EQ(form.Edit4->text().toStdString(), "88");
    EXPECT_EQ(form.Edit5->text().toStdString(), "500");
    // isVisibleTo checks against the form rather than the screen, so Label6 is hidden in the
    // form's own layout.
    EXPECT_FALSE(form.Label6->isVisibleTo(&form));
    EXPECT_EQ(form.RadioGroupProtocol->ItemIndex(), 0);
    EXPECT_TRUE(form.Edit3->isEnabled());

    form.RadioGroupProtocol->SetItemIndex(1); // from code, as the settings dialog does
    // Item 1 disables Edit3 and Edit4, the IP and port fields, and leaves Edit5 enabled.
    EXPECT_FALSE(form.Edit3->isEnabled());
    EXPECT_FALSE(form.Edit4->isEnabled());
    EXPECT_TRUE(form.Edit5->isEnabled());

    form.RadioGroupProtocol->SetItemIndex(-1); // no item: the fields stay as they are
    EXPECT_EQ(form.RadioGroupProtocol->ItemIndex(), -1);
    EXPECT_FALSE(form.Edit3->isEnabled());

    // A click by the user on item 0 enables Edit3 and Edit4 again.
    form.RadioGroupProtocol->Item(0)->click(); // by the user
    EXPECT_TRUE(form.Edit3->isEnabled());
    EXPECT_TRUE(form.Edit4->isEnabled());
}

TEST(LinkEditor, DirectionButtonToggles)
{
    TFormLink form;
    EXPECT_EQ(form.windowTitle().toStdString(), "Связь");
    EXPECT_EQ(form.ComboBox1->currentText().toStdString(), "server");
    EXPECT_EQ(form.Edit2->text().toStdString(), "Tag1");
    EXPECT_EQ(form.ComboBox2->currentText().toStdString(), "a");
    // The picture starts at PicToVar. Each click of BitBtn1 swaps it between PicToVar and
    // PicToOPC.
    EXPECT_EQ(form.DirectionPicture(), TFormLink::PicToVar);
    form.BitBtn1->click();
    EXPECT_EQ(form.DirectionPicture(), TFormLink::PicToOPC);
    form.BitBtn1->click();
    EXPECT_EQ(form.DirectionPicture(), TFormLink::PicToVar);
}
