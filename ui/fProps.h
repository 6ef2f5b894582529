#pragma once
// The block-properties dialog: the engineer edits one block of the current
// diagram here (colour, displayed text, run mode, attached document and the
// parameters of its kind, one hidden-tab page per kind). The window is made
// once and reused; each opening fills the common controls and the page of the
// block's kind, the other pages keep what they showed last.
#include <QDialog>
#include <QLabel>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "uBDiag.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTableWidget;
class QTabWidget;
class QWidget;
class TBDiagObject;

// A label or panel that reports a click (the document link, the colour panels).
class TClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent *Event) override;
};

class TFormProps : public QDialog {
    Q_OBJECT
public:
    explicit TFormProps(QWidget *Parent = nullptr);

    // Fills the dialog for Block: the common controls, the displayed-text memo
    // and the page of its kind.
    void Fill(TBDiagObject &Block);
    // Checks every number field the write-back of Block's kind converts; on
    // the first bad one names it in an error box and gives false.
    bool Validate(const TBDiagObject &Block);
    // Writes the controls into Block; only after Validate said yes.
    void WriteBack(TBDiagObject &Block);

    // Handlers.
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn14Click();
    void BitBtn12Click();
    void BitBtn13Click();
    void BitBtn8Click();
    void BitBtn10Click();
    void BitBtn11Click();
    void BitBtn9Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn5Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Label44Click();
    void CheckBox4Change();
    void Edit18Exit();
    void Panel2Click();
    void Panel4Click();
    void Panel5Click();
    void Panel6Click();
    void Panel7Click();
    void Panel8Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();

    // Common part.
    QLabel *Label1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QWidget *Panel1 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
    TClickLabel *Panel2 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QLabel *Label43 = nullptr;
    QComboBox *ComboBox10 = nullptr;
    TClickLabel *Label44 = nullptr;
    QPushButton *Button5 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

    // Start.
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr, *RadioButton3 = nullptr;
    QLineEdit *Edit5 = nullptr;
    // Action.
    QSplitter *Splitter1 = nullptr;
    QPlainTextEdit *Memo2 = nullptr, *Memo3 = nullptr;
    QWidget *Panel3 = nullptr;
    QPushButton *BitBtn14 = nullptr, *Button2 = nullptr;
    // If.
    QPlainTextEdit *Memo7 = nullptr;
    QComboBox *ComboBox3 = nullptr;
    QPushButton *BitBtn5 = nullptr, *BitBtn12 = nullptr;
    // Input.
    QPlainTextEdit *Memo5 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *BitBtn3 = nullptr, *BitBtn13 = nullptr;
    // Picture.
    QLineEdit *Edit7 = nullptr;
    QPushButton *Button1 = nullptr;
    // Memo.
    QRadioButton *RadioButton6 = nullptr, *RadioButton7 = nullptr, *RadioButton8 = nullptr;
    QPlainTextEdit *Memo10 = nullptr;
    // Output.
    QPlainTextEdit *Memo6 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QPushButton *BitBtn4 = nullptr, *BitBtn8 = nullptr;
    // Message.
    QPlainTextEdit *Memo4 = nullptr;
    QRadioButton *RadioButton4 = nullptr, *RadioButton5 = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr;
    QLineEdit *Edit6 = nullptr;
    QPushButton *BitBtn9 = nullptr;
    // OPCi.
    QPlainTextEdit *Memo8 = nullptr;
    QComboBox *ComboBox4 = nullptr;
    QPushButton *BitBtn6 = nullptr, *BitBtn10 = nullptr;
    // OPCo.
    QPlainTextEdit *Memo9 = nullptr;
    QComboBox *ComboBox5 = nullptr;
    QPushButton *BitBtn7 = nullptr, *BitBtn11 = nullptr;
    // Timer.
    QLineEdit *Edit8 = nullptr;
    // Klapan.
    QComboBox *ComboBox6 = nullptr;
    QLineEdit *Edit12 = nullptr, *Edit9 = nullptr, *Edit13 = nullptr, *Edit10 = nullptr, *Edit11 = nullptr;
    QLabel *Label25 = nullptr, *Label26 = nullptr, *Label27 = nullptr, *Label28 = nullptr, *Label30 = nullptr;
    // Label.
    QPushButton *Button4 = nullptr;
    QLabel *Label41 = nullptr;
    // Light.
    QComboBox *ComboBox7 = nullptr;
    QLineEdit *Edit14 = nullptr, *Edit15 = nullptr, *Edit16 = nullptr, *Edit17 = nullptr;
    TClickLabel *Panel4 = nullptr, *Panel5 = nullptr, *Panel6 = nullptr, *Panel7 = nullptr, *Panel8 = nullptr;
    // Indi.
    QComboBox *ComboBox8 = nullptr;
    QPushButton *Button3 = nullptr;
    QLabel *Label40 = nullptr;
    QCheckBox *CheckBox3 = nullptr;
    // Case.
    QComboBox *ComboBox9 = nullptr;
    QLineEdit *Edit18 = nullptr;
    QCheckBox *CheckBox4 = nullptr;
    QTableWidget *StringGrid1 = nullptr;
    // Sub.
    QPushButton *Button6 = nullptr;
    QLineEdit *Edit19 = nullptr;

    // The colours of the panels, kept as stored (system and "default"
    // colour codes included) so that they go back unchanged.
    TColor Panel2Color = ColorDefault;
    std::array<TColor, 5> LampColors{}; // Panel4..Panel8
    // The colour dialog opens on the colour chosen last.
    TColor LastColor = clBlack;
    // The fonts of the two samples and the font the font dialog starts with,
    // kept as stored: "default", 0 and 536870912 are the toolkit's defaults.
    TFont Label41Font, Label40Font, DialogFont;

private:
    void CreateCommonPart();
    void CreatePages();
    QWidget *AddPage(const char *Caption);
    void CreateStartPage();
    void CreateActionPage();
    void CreateListPage(const char *Caption, const char *Heading, const char *AddHeading, QPlainTextEdit *&Memo,
                        QComboBox *&Combo, QPushButton *&Add, QPushButton *&Copy);
    void CreatePicturePage();
    void CreateMemoPage();
    void CreateMessagePage();
    void CreateTimerPage();
    void CreateValvePage();
    void CreateLabelPage();
    void CreateLightPage();
    void CreateIndiPage();
    void CreateCasePage();
    void CreateSubPage();
    void ConnectHandlers();

    void FillPage(TBDiagObject &Block);
    void FillValve(const TBDiagObject &Block);
    void FillLabel(const TBDiagObject &Block);
    void FillLight(const TBDiagObject &Block);
    // Takes the five band colours of a lamp's lines and paints Panel4..Panel8 in them.
    void ShowLampColors(const std::vector<std::string> &Lines);
    void FillIndi(const TBDiagObject &Block);
    void FillCase(const TBDiagObject &Block);
    void WriteStart(TBDiagObject &Block);
    void WriteValve(TBDiagObject &Block);
    void WriteCase(TBDiagObject &Block);
    void WritePicture(TBDiagObject &Block);

    void SelectSilently(QRadioButton *Button);
    void SetGridRows(int32_t Rows);
    void SetLevel(int32_t Row, const std::string &Text);
    std::string Level(int32_t Row) const;
    void CopyToDisplayed(QPlainTextEdit *Memo, const char *Heading);
    void AddOnce(QComboBox *Combo, QPlainTextEdit *Memo);
    void ChooseFontFor(QLabel *Sample, TFont &Font);
    void ChoosePanelColor(TClickLabel *Panel, TColor &Color);

    // The block being edited while the dialog is shown, for the OK check.
    TBDiagObject *Editing = nullptr;
    friend void ShowObjectProps(int32_t Index);
};

extern TFormProps *FormProps;
// Makes FormProps (once, at start-up), centred on and above Owner.
void CreateFormProps(QWidget *Owner);

// The attached document of the block being edited: its path without extension
// and its extension. Chosen in the dialog, written to the block on OK.
extern std::string DocPath;
extern std::string DocExt;

// Opens the dialog for block Index of the current diagram: fills it, shows it
// modally, writes back on OK and redraws the diagram. An index that names no
// block does nothing. Makes FormProps when it does not exist yet.
void ShowObjectProps(int32_t Index);

// The displayed-text memo of the dialog, prepared for the selected block of
// the current diagram: its visible lines (its caption when it has none), its
// caption alone, or hidden.
void ShowBlockTextLines();
void ShowBlockCaption();
void HideBlockText();

// The lines of a memo as the blocks store them, and back.
std::vector<std::string> MemoLines(const QPlainTextEdit *Memo);
void SetMemoLines(QPlainTextEdit *Memo, const std::vector<std::string> &Lines);
