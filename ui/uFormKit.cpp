#include "uFormKit.h"

#include <QDialog>
#include <QLabel>

void PrepareForm(QDialog *Form, const char *Name, const char *Caption, int Width, int Height, unsigned Style)
{
    Form->setObjectName(Name);
    Form->setWindowTitle(QString::fromUtf8(Caption));
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (Style & fsNoBorderIcons)
        flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (Style & fsOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    Form->setWindowFlags(flags);
    Form->setStyleSheet(QStringLiteral("QDialog#%1 { background: white; }").arg(QString::fromUtf8(Name)));
    if (Style & fsFixedSize)
        Form->setFixedSize(Width, Height);
    else
        Form->resize(Width, Height);
}

QLabel *PlainLabel(const QString &Text, QWidget *Parent)
{
    auto *label = new QLabel(Text, Parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

TColorPanel::TColorPanel(const char *Caption, int32_t Color, QWidget *Parent)
    : QPushButton(QString::fromUtf8(Caption), Parent)
{
    setFlat(true);
    setAutoFillBackground(true);
    // Large enough for the colour to be seen, not only the caption.
    setMinimumSize(110, 32);
    SetColor(Color);
}

void TColorPanel::SetColor(int32_t Color)
{
    Shown = Color;
    const QColor c(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
    // The caption stays readable on a dark colour.
    const char *ink = c.lightness() < 128 ? "white" : "black";
    setStyleSheet(QStringLiteral("TColorPanel { background: %1; color: %2; border: 1px solid gray; }")
                      .arg(c.name(), QString::fromLatin1(ink)));
}
