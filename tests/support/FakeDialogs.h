#pragma once
// Dialogs answered by the test: every question gets the next scripted answer
// (true when none is left), every text shown is recorded. While it exists it
// replaces the real dialogs.
#include <deque>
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
    bool ChooseOpenFile(std::string &Name) override { return Choose("open", Name); }
    bool ChooseSaveFile(std::string &Name) override { return Choose("save", Name); }

    std::deque<bool> Answers;      // answers to warnings and questions, in order
    std::deque<std::string> Files; // chosen files; an empty text is Cancel
    std::vector<std::string> Shown; // "kind: text" of everything shown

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
