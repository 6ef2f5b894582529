#pragma once
// Dialogs answered by the test: every question gets the next scripted answer
// (true when none is left), every text shown is recorded. While it exists it
// replaces the real dialogs.
#include <QDialog>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "uDialogs.h"

class TFakeDialogs : public TDialogs {
public:
    TFakeDialogs() { SetDialogs(this); }
    ~TFakeDialogs() override { SetDialogs(nullptr); }
    TFakeDialogs(const TFakeDialogs &) = delete;
    TFakeDialogs &operator=(const TFakeDialogs &) = delete;

    void ShowMessage(const std::string &Text) override { Record("message", Text); }
    bool ConfirmWarning(const std::string &Text) override { return Record("warning", Text), Next(); }
    bool AskYesNo(const std::string &Text, bool Warning) override
    {
        return Record(Warning ? "warning-yes-no" : "question", Text), Next();
    }
    void ShowErrorBox(const std::string &Text) override { Record("error", Text); }
    void ShowRetryError(const std::string &Text) override { Record("retry", Text); }
    bool ShowUncaughtError(const std::string &Text) override { return Record("uncaught", Text), true; }
    void ReportError(const std::string &Text) override { Record("report", Text); }
    bool ChooseOpenFile(std::string &Name) override { return Choose("open", Name); }
    bool ChooseSaveFile(std::string &Name) override { return Choose("save", Name); }
    bool ChooseColor(int32_t &Color) override
    {
        Record("colour", std::to_string(Color));
        std::optional<int32_t> chosen;
        if (!Colors.empty()) {
            chosen = Colors.front();
            Colors.pop_front();
        }
        if (chosen)
            Color = *chosen;
        return chosen.has_value();
    }
    // Runs the next scripted action on the window in place of the user; the
    // window's own OK or Cancel decides the result. With no action left the
    // user cancels.
    int ShowModal(QDialog &Window) override
    {
        Record("modal", Window.windowTitle().toStdString());
        Window.setResult(QDialog::Rejected);
        if (!Modals.empty()) {
            auto act = std::move(Modals.front());
            Modals.pop_front();
            act(Window);
        }
        return Window.result();
    }
    bool ChoosePictureFile(std::string &Name) override { return Choose("picture", Name); }
    bool ChooseFont(TFont &Font) override
    {
        Record("font", Font.Name + " " + std::to_string(Font.Size) + " " + std::to_string(Font.Color));
        return Take(Fonts, Font);
    }

    std::deque<bool> Answers;      // answers to warnings and questions, in order
    std::deque<std::string> Files; // chosen files; an empty text is Cancel
    std::deque<TFont> Fonts;       // chosen fonts; none left is Cancel
    std::vector<std::string> Shown; // "kind: text" of everything shown
    std::deque<std::optional<int32_t>> Colors; // chosen colours; nullopt (or none left) is Cancel
    std::deque<std::function<void(QDialog &)>> Modals; // what the user does in each modal window

    // The texts shown of one kind ("message", "error", ...), in order.
    std::vector<std::string> ShownOf(const std::string &Kind) const
    {
        const std::string Head = Kind + ": ";
        std::vector<std::string> Texts;
        for (const std::string &S : Shown)
            if (S.rfind(Head, 0) == 0)
                Texts.push_back(S.substr(Head.size()));
        return Texts;
    }

private:
    void Record(const char *Kind, const std::string &Text) { Shown.push_back(std::string(Kind) + ": " + Text); }
    bool Next()
    {
        if (Answers.empty())
            return true;
        const bool a = Answers.front();
        Answers.pop_front();
        return a;
    }
    template <class T>
    static bool Take(std::deque<T> &Queue, T &Value)
    {
        if (Queue.empty())
            return false;
        Value = Queue.front();
        Queue.pop_front();
        return true;
    }
    bool Choose(const char *Kind, std::string &Name)
    {
        Record(Kind, Name);
        if (Files.empty() || Files.front().empty()) {
            if (!Files.empty())
                Files.pop_front();
            return false;
        }
        Name = Files.front();
        Files.pop_front();
        return true;
    }
};
