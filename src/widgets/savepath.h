#pragma once
// Asking the user where to save a file. Nothing else in the program shows a save dialog. Tests
// answer through the hook, as they answer message boxes.

#include <QString>

#include <functional>

class QWidget;

namespace savepath {

// A save dialog (which asks before it replaces a file, and gives a name typed without an ending
// the ending of the type chosen); the path chosen, or "" when the user cancels.
QString ask(QWidget* parent, const QString& title, const QString& suggested, const QString& filter);

// With a hook set, no dialog is shown: the hook gives the answer.
using Hook = std::function<QString(const QString& title, const QString& suggested, const QString& filter)>;
void setHook(Hook hook);
void clearHook();

} // namespace savepath
