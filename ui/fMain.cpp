#include "fMain.h"

TFormMain *FormMain = nullptr;

TFormMain::TFormMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName("FormMain");
    setWindowTitle("DevaVEZ");
    resize(1024, 700);
}
