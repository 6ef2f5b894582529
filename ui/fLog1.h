#pragma once
// The text window in which a log or any text file is read. The text may be
// edited there, but nothing is ever saved.
#include <QDialog>
#include <QPointer>

#include <string>

class QPlainTextEdit;

class TFormLog1 : public QDialog {
    Q_OBJECT
public:
    explicit TFormLog1(QWidget *Parent = nullptr);
    ~TFormLog1() override;

    // Replaces the text with the file's and the caption, and shows the window
    // beside the others, or above the modal dialog it is opened from, usable
    // while that dialog is open. A file that cannot be read raises the
    // input/output error.
    void ShowFile(const std::string &Path, const std::string &Caption);

    QPlainTextEdit *Memo1;

private:
    // The window's owner at creation, to which it returns when the modal
    // dialog it was opened above closes.
    QPointer<QWidget> Home;

    void SetOwner(QWidget *Owner);
    void FollowModalDialog();
    void ReturnHome();
};

extern TFormLog1 *FormLog1;
