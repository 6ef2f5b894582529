#pragma once
// Whether the labels of a window show their texts as typed: a label left to
// guess the format takes a text with tags for markup.
#include <QLabel>
#include <QTextDocument>

#include <string>
#include <vector>

// Markup that a label guessing the format would draw as a bold word.
inline const char *const MarkupText = "<b>boss</b>";

inline bool DrawsAsTyped(const QLabel &Label)
{
    return Label.textFormat() == Qt::PlainText ||
           (Label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(Label.text()));
}

// The texts of the labels of Window that would be drawn as markup.
inline std::vector<std::string> LabelsTakenForMarkup(const QWidget &Window)
{
    std::vector<std::string> Texts;
    for (const QLabel *Label : Window.findChildren<QLabel *>())
        if (!DrawsAsTyped(*Label))
            Texts.push_back(Label->text().toStdString());
    return Texts;
}
