/*
 * Shows warnings, errors and yes/no questions as modal boxes, or passes them to a hook when one is
 * set. The public calls all go through show(), which asks the hook first and otherwise runs the
 * box made by build().
 */
#include "widgets/msgbox.h"

#include <QMessageBox>

namespace msgbox {

namespace {
Hook& hook()
{
    // Built at first use, so a hook can be set even during static initialisation.
    static Hook h;
    return h;
}

bool show(QWidget* parent, Kind kind, const QString& title, const QString& text)
{
    // The hook's return value stands as the answer, and no box is made.
    if (hook())
        return hook()(Shown{kind, title, text});
    // Only Yes gives true; No or closing the question gives false.
    return build(parent, kind, title, text)->exec() == QMessageBox::Yes;
}
} // namespace

std::unique_ptr<QMessageBox> build(QWidget* parent, Kind kind, const QString& title, const QString& text)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(title);
    box->setText(text);
    switch (kind) {
    case Kind::Warning:
        box->setIcon(QMessageBox::Warning);
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case Kind::Stop:
        box->setIcon(QMessageBox::Critical);
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case Kind::Question:
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter answers Yes.
        box->setDefaultButton(QMessageBox::Yes);
        break;
    }
    return box;
}

void warning(QWidget* parent, const QString& title, const QString& text) { show(parent, Kind::Warning, title, text); }
void stop(QWidget* parent, const QString& title, const QString& text) { show(parent, Kind::Stop, title, text); }
bool question(QWidget* parent, const QString& title, const QString& text) { return show(parent, Kind::Question, title, text); }

void setHook(Hook h) { hook() = std::move(h); }
void clearHook() { hook() = nullptr; }

} // namespace msgbox
