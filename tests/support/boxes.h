#pragma once
// Answers and records every message box a test makes the program show.

#include "widgets/msgbox.h"
#include "support/qtprint.h"

#include <QString>

#include <deque>
#include <vector>

namespace testing_support {

class Boxes {
public:
    Boxes();  // installs the hook
    ~Boxes(); // removes it

    // Answers for the next questions, in order; a question with no answer queued fails the test
    // and is answered No.
    Boxes& answer(bool yes);
    Boxes& yes() { return answer(true); }
    Boxes& no() { return answer(false); }

    const std::vector<msgbox::Shown>& shown() const { return shown_; }
    // "kind|title|text" for each box, for compact expectations.
    std::vector<QString> lines() const;
    QString last() const;
    int count() const { return int(shown_.size()); }
    int pendingAnswers() const { return int(answers_.size()); }
    void clear() { shown_.clear(); }

private:
    std::vector<msgbox::Shown> shown_;
    std::deque<bool> answers_;
};

// "W|title|text", "S|title|text", "Q|title|text".
QString line(msgbox::Kind k, const QString& title, const QString& text);
inline QString W(const QString& title, const QString& text) { return line(msgbox::Kind::Warning, title, text); }
inline QString S(const QString& title, const QString& text) { return line(msgbox::Kind::Stop, title, text); }
inline QString Q(const QString& title, const QString& text) { return line(msgbox::Kind::Question, title, text); }

} // namespace testing_support
