/*
 * Filters the key presses of one box and gathers quickly struck characters into a run. A timed key
 * is judged by its gap from the last character kept. Enter closes the run and reports it if it was
 * quick and long enough. Signals go out before the box handles the key.
 */
#include "widgets/scanwatch.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace widgets {

ScanWatch::ScanWatch(QWidget* box, Enter enter) : QObject(box), enter_(enter)
{
    box->installEventFilter(this);
}

bool ScanWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const qint64 t = qint64(k->timestamp());
    if (t == 0) {
        // Not from the window system: typing, whatever its pace.
        burst_.clear();
        return QObject::eventFilter(watched, event);
    }
    // With the last character at 1000, a key at 1030 is quick; one at 1031 or 999 is not.
    const bool quick = !burst_.isEmpty() && t - last_ >= 0 && t - last_ <= kMaxGapMs;
    const Qt::KeyboardModifiers chord = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);

    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !chord) {
        // Copied and cleared first: Enter ends the run whether or not it counts as a scan.
        const QString code = burst_;
        burst_.clear();
        if (quick && code.size() >= kMinChars && !k->isAutoRepeat()) {
            emit scanned(code);
            if (enter_ == Enter::Swallowed)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

    const QString text = k->text();
    bool printable = !text.isEmpty() && !chord && !k->isAutoRepeat();
    for (QChar c : text)
        printable = printable && c.isPrint();
    if (!printable) {
        // Shift alone (a scanner types capitals with it) breaks nothing; any other key ends a run.
        if (k->key() != Qt::Key_Shift)
            burst_.clear();
        return QObject::eventFilter(watched, event);
    }
    if (!quick) {
        burst_.clear();
        emit mayBegin();
    }
    burst_ += text;
    // Shift leaves this time alone, so gaps are measured from character to character.
    last_ = t;
    return QObject::eventFilter(watched, event);
}

} // namespace widgets
