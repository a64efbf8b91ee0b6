#pragma once
// Paints a laid-out page: the same strokes on the preview's image, on a printer's page and on a
// PDF page. Everything is measured in millimetres from the paper's top-left corner and turned into
// the device's own dots, so the page looks the same on each.

class QPainter;
class QString;

namespace db {
class Row;
}

namespace report {

class Document;
struct Page;

void paintPage(QPainter& painter, const Document& doc, const Page& page);

// How a field's value is printed: numbers with two decimals and grouped thousands, dates as the
// program shows them.
QString printedValue(const db::Row& row, int field);

} // namespace report
