#pragma once
// A barcode scanner is a keyboard that types a code and Enter, all of it in a few milliseconds;
// nobody's hand types three keys that fast. ScanWatch watches the keys that reach a box and tells
// a scan from typing by that speed alone: printable characters that follow one another within
// kMaxGapMs, at least kMinChars of them, closed by Enter within kMaxGapMs. It hands on the code as
// the scanner typed it, whatever the box showed before the scan began (the code a box keeps from
// the line before, text selected or not, the cursor anywhere), so that a scan is never joined to
// what stood there, nor cut by it.
//
// The keys themselves go on to the box as ever: a scan types into it exactly as fast typing does.
// Key times are the window system's (the time a key was struck, not the time the program got round
// to it: keys held up while the program was busy are not taken for a scan). Every key from a
// keyboard, a scanner's among them, comes through the window system and carries its time; a key
// event without one was made inside the program (an automation tool, a test typing into a box)
// and its arrival says nothing of how fast anyone typed, so it is never part of a scan.

#include <QObject>
#include <QString>

class QKeyEvent;
class QWidget;

namespace widgets {

class ScanWatch : public QObject {
    Q_OBJECT
public:
    enum class Enter {
        PassedOn, // the Enter that closes a scan goes on to the box after `scanned`
        Swallowed // it goes no further: `scanned` does what it would have done
    };
    // Watches the keys that reach `box` (a line edit, or a combo box: its edit's keys reach it).
    ScanWatch(QWidget* box, Enter enter);

    static constexpr int kMaxGapMs = 30;
    static constexpr int kMinChars = 3;

signals:
    // A key that may begin a scan is about to reach the box (the first of a run of quick keys, or
    // any key typed at a hand's pace): what the box holds now is what it held before a scan that
    // this key begins.
    void mayBegin();
    // A scan ended with Enter: `code` is what the scanner typed.
    void scanned(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Enter enter_;
    QString burst_;        // the characters of the run of fast keys so far
    qint64 last_ = 0;      // the window system's time of the last of them
};

} // namespace widgets
