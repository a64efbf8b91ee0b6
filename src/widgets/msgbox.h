#pragma once
// The three kinds of message box, with the title and text given. Nothing else in the program
// shows a message box. Tests answer and record every box through the hook.

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace msgbox {

enum class Kind { Warning, Stop, Question };

// Exclamation icon, one OK button.
void warning(QWidget* parent, const QString& title, const QString& text);
// Stop icon, one OK button.
void stop(QWidget* parent, const QString& title, const QString& text);
// Question icon, Yes and No; true for Yes.
bool question(QWidget* parent, const QString& title, const QString& text);

// The box as it is shown, not yet shown; for pictures of the screens.
std::unique_ptr<QMessageBox> build(QWidget* parent, Kind kind, const QString& title, const QString& text);

struct Shown {
    Kind kind;
    QString title;
    QString text;
};

// With a hook set, no box is shown: the hook is told of each box and gives the answer (used for
// questions; ignored for the other kinds).
using Hook = std::function<bool(const Shown&)>;
void setHook(Hook hook);
void clearHook();

} // namespace msgbox
