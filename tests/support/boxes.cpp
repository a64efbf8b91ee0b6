/*
 * Stands in for the user at message boxes: the hook set by the constructor records what would be
 * shown and returns the reply, taking queued answers from the front. Warnings and stops use up no
 * answer. The hook holds this object's address, so the object must stay in place until the
 * destructor clears it.
 */
#include "support/boxes.h"

#include <gtest/gtest.h>

namespace testing_support {

QString line(msgbox::Kind k, const QString& title, const QString& text)
{
    const char* tag = k == msgbox::Kind::Warning ? "W" : (k == msgbox::Kind::Stop ? "S" : "Q");
    return QString::fromLatin1(tag) + u'|' + title + u'|' + text;
}

Boxes::Boxes()
{
    msgbox::setHook([this](const msgbox::Shown& s) {
        shown_.push_back(s);
        if (s.kind != msgbox::Kind::Question)
            return false;
        // front() on an empty deque is undefined, so this case has to return first.
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected question: " << s.title.toStdString() << " / " << s.text.toStdString();
            return false;
        }
        bool a = answers_.front();
        answers_.pop_front();
        return a;
    });
}

Boxes::~Boxes()
{
    msgbox::clearHook();
}

Boxes& Boxes::answer(bool yes)
{
    answers_.push_back(yes);
    return *this;
}

std::vector<QString> Boxes::lines() const
{
    std::vector<QString> out;
    for (auto& s : shown_)
        out.push_back(line(s.kind, s.title, s.text));
    return out;
}

QString Boxes::last() const
{
    return shown_.empty() ? QString() : line(shown_.back().kind, shown_.back().title, shown_.back().text);
}

} // namespace testing_support
