#pragma once
// Long work (printing, exporting, laying out many pages) under a progress display with a cancel
// button; its failures are told in a stop box.

#include "report/progress.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace report {

class Document;
class RowSource;

// Runs work, handing it a Progress that moves the display (in rows of `rows`, where work tells
// no total) and asks the display whether the user cancelled. The display shows itself only when
// the work lasts. Returns what work returned; false when it failed (after a stop box titled
// "操作失败！" saying why).
bool runWithProgress(QWidget* parent, const QString& title, const QString& label, RowSource& rows,
                     const std::function<bool(const Progress&)>& work);

// "打印" on a screen or in the preview: the document `make` gives (null when it has said why not)
// on the default printer, under a progress display. With no default printer a stop box says so
// and no page is laid out.
void printWithProgress(QWidget* parent, const QString& title, const std::function<std::shared_ptr<Document>()>& make);

// How long work runs before its display shows, in milliseconds (400: work done sooner never shows
// one). Tests make it 0, so that the display is up from the first step and its 取消 can be pressed.
void setProgressShownAfter(int ms);

} // namespace report
