#pragma once
// An export as the user does it: the save dialog, the rows written under the progress display,
// and a box that says how it went. The preview's 导出Excel and 导出CSV and every list's "导出..."
// go through here, so that they ask and answer alike.

#include "report/export.h"

#include <QString>

#include <optional>

class QWidget;

namespace report {

class RowSource;

// Where the save dialog first points: the user's documents folder (the home folder where there
// is none), a file of this name.
QString suggestedPath(const QString& fileName);

// The format a chosen file name asks for: CSV for a name ending in ".csv" (in any case), an Excel
// workbook for any other.
ExportFormat formatOfPath(const QString& path);

// Asks where the rows go (the save dialog, suggesting `suggestedName` with the format's ending,
// in the documents folder), writes them there under the progress display titled `title`, and
// says how it went: "数据已导出到 …。" in a box titled "操作成功！"; a stop box titled "操作失败！"
// saying why when the file cannot be written (a folder that is not there or may not be written,
// a full disk) or the rows cannot be read. Cancelling the dialog or the progress display says
// nothing and leaves any earlier file of that name as it was. With `format` the dialog offers
// that type only; without it, both, and the name chosen decides (formatOfPath). True when the
// file was written.
bool exportAsked(QWidget* parent, const QString& title, const ExportTable& table, RowSource& rows,
                 const QString& suggestedName, std::optional<ExportFormat> format = std::nullopt);

} // namespace report
