#pragma once
// The project-settings dialog: the project's titles, background colour, log
// files, block delay, the lists of variables, server entries and links, and
// the name and comment of the current diagram.
//
// The fields of the title, view, files, run and diagram pages reach the
// project only through ApplySettingsDialog (OK). The list commands, the
// colour and the log buttons change the project at once, whatever the
// dialog's outcome.
#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TColorPanel;
class TStringGrid;

class TFormGlobal : public QDialog {
    Q_OBJECT
public:
    // Pages of PageControl1.
    enum TPage { pgTitle, pgView, pgFiles, pgRun, pgVariables, pgServers, pgLinks, pgDiagram };

    explicit TFormGlobal(QWidget *Parent = nullptr);
    ~TFormGlobal() override;

    // Selects a page and shows the dialog modally; gives its modal result.
    int ShowOnPage(int Page);

    void FormCreate();
    void BitBtn1Click(); // OK
    void BitBtn2Click(); // Cancel
    // Variables: add, edit, delete.
    void BitBtn9Click();
    void BitBtn10Click();
    void BitBtn11Click();
    // Server entries.
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    // Links.
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void StringGrid3DblClick() { BitBtn10Click(); }
    void StringGrid1DblClick() { BitBtn4Click(); }
    void StringGrid2DblClick() { BitBtn7Click(); }
    void Panel4Click();
    // Log files: view and choose the action log, view and choose the event log.
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

    QTabWidget *PageControl1;
    QPushButton *BitBtn1, *BitBtn2;
    // Page "Заголовок".
    QLabel *Label3, *Label4, *Label10;
    QLineEdit *Edit2, *Edit3, *Edit6;
    // Page "Вид".
    TColorPanel *Panel4;
    QLabel *Label9;
    // Page "Файлы".
    QLabel *Label5, *Label6;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3;
    QLineEdit *Edit4, *Edit5;
    QPushButton *Button1, *Button2, *Button3, *Button4;
    // Page "Исполнение".
    QLabel *Label1, *Label2;
    QLineEdit *Edit1;
    // Pages of the lists: their button panels and grids.
    QWidget *Panel3, *Panel1, *Panel2;
    QPushButton *BitBtn9, *BitBtn10, *BitBtn11, *BitBtn3, *BitBtn4, *BitBtn5, *BitBtn6, *BitBtn7, *BitBtn8;
    TStringGrid *StringGrid3, *StringGrid1, *StringGrid2;
    // Page "Диаграмма".
    QLabel *Label7, *Label8, *Label11;
    QLineEdit *Edit7, *Edit8;

    int32_t ColorDialog1 = 0;   // where the colour dialog starts: the last choice
    std::string SaveDialog1;    // where the save dialog starts: the last choice

private:
    QWidget *CreateTitlePage();
    QWidget *CreateViewPage();
    QWidget *CreateFilesPage();
    QWidget *CreateRunPage();
    QWidget *CreateListPage(QWidget *&Panel, QPushButton *&Add, QPushButton *&Edit, QPushButton *&Del,
                            TStringGrid *&Grid, int Columns);
    QWidget *CreateDiagramPage();
    void ConnectHandlers();
    void ViewLog(QLineEdit *Field, std::string &Name, std::string &Ext, void (*View)());
    void ChooseLog(QLineEdit *Field, std::string &Name, std::string &Ext);
};

extern TFormGlobal *FormGlobal;

// The grids of the dialog from the project's lists: a heading and one row per
// item, or a heading and three blank rows for an empty list.
void FillVarGrid();
void FillServerGrid();
void FillLinkGrid();
// "-> (в тэг)", "<- (в перем.)" or "-".
std::string LinkDirText(uint8_t Dir);

// Copies the project state into the dialog, and the dialog's fields back.
// ApplySettingsDialog raises the conversion error of a block delay that is no
// number before it changes anything.
void FillSettingsDialog();
void ApplySettingsDialog();
