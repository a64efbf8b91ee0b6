#pragma once
// Long work (printing, exporting, laying out many pages) under a progress display with a cancel
// button; its failures are told in a stop box.

#include "report/progress.h"

#include <QString>

#include <functional>

class QWidget;

namespace report {

class RowSource;

// Runs work, handing it a Progress that moves the display (in rows of `rows`, where work tells
// no total) and asks the display whether the user cancelled. The display shows itself only when
// the work lasts. Returns what work returned; false when it failed (after a stop box titled
// "操作失败！" saying why).
bool runWithProgress(QWidget* parent, const QString& title, const QString& label, RowSource& rows,
                     const std::function<bool(const Progress&)>& work);

} // namespace report
