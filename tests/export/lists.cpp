/*
 * Both sides of a comparison end up as a Listed: shownBy takes the display texts from the grid's
 * model, and readBack parses the file and formats its numbers and dates again through
 * app::Settings. Headings, cells and kinds line up by position because the grid readers share
 * columnsShown. The fixture's hook answers the save dialog with the path a test left in answer and
 * notes the question in asked, so answer must be set before an export starts. The settings are a
 * shared instance, which is why they are reset both before and after a test.
 */
#include "lists.h"

#include "database/spreadsheet.h"
#include "report/progressdialog.h"
#include "session/setting.h"
#include "widgets/grid.h"
#include "widgets/savepath.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <memory>

namespace export_test {

// Five rows at most are printed, so a mismatch in a list of thousands stays readable.
std::ostream& operator<<(std::ostream& o, const Listed& l)
{
    o << l.headings.join(u'|').toStdString() << " and " << l.rows.size() << " rows";
    for (size_t i = 0; i < l.rows.size() && i < 5; ++i)
        o << "\n  " << l.rows[i].join(u'|').toStdString();
    return o;
}

namespace {

std::vector<int> columnsShown(const widgets::Grid& grid)
{
    std::vector<int> out;
    const QHeaderView* h = grid.horizontalHeader();
    // v is the position on screen and c the model's column: with column 7 dragged to the front, v
    // = 0 gives c = 7. count() includes hidden sections, so they are skipped here.
    for (int v = 0; v < h->count(); ++v)
        if (const int c = h->logicalIndex(v); !h->isSectionHidden(c))
            out.push_back(c);
    return out;
}

} // namespace

Listed shownBy(const widgets::Grid& grid)
{
    Listed l;
    const QAbstractItemModel* m = grid.model();
    const std::vector<int> columns = columnsShown(grid);
    for (int c : columns)
        l.headings << m->headerData(c, Qt::Horizontal).toString();
    // The rows come from the model, not the viewport, so those scrolled out of sight are included.
    // data() without a role gives the display text, already formatted.
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c : columns)
            cells << m->index(r, c).data().toString();
        l.rows.push_back(cells);
    }
    return l;
}

std::vector<db::Kind> kindsShownBy(const widgets::Grid& grid)
{
    std::vector<db::Kind> out;
    // fields is indexed by the model's column number, so the table definition must list its fields
    // in the same order as the model's columns.
    const db::TableDef* t = grid.rows()->table();
    for (int c : columnsShown(grid))
        out.push_back(t->fields[size_t(c)].kind);
    return out;
}

Listed readBack(const QString& path, const std::vector<db::Kind>& kinds)
{
    const std::optional<db::spreadsheet::Sheet> sheet = db::spreadsheet::read(path);
    EXPECT_TRUE(sheet.has_value());
    Listed l;
    if (!sheet)
        return l;
    l.headings = sheet->header;
    const app::Settings& settings = app::Settings::instance();
    for (QStringList cells : sheet->rows) {
        // Filling stops at the number of kinds and nothing is cut off, so a row with too many
        // cells keeps them and the comparison fails.
        while (cells.size() < qsizetype(kinds.size()))
            cells << QString();
        for (size_t i = 0; i < kinds.size(); ++i) {
            QString& cell = cells[qsizetype(i)];
            // The file holds the plain value and the grid the formatted one, so a 10 in the file
            // becomes 10.00 before the two are compared. Text that does not parse is reported and
            // left as it stands.
            if (kinds[i] == db::Kind::Number) {
                const std::optional<db::Fixed2> n = db::Fixed2::parse(cell);
                EXPECT_TRUE(n.has_value()) << "not a number: " << cell.toStdString();
                if (n)
                    cell = settings.formatNumber(*n);
            } else if (kinds[i] == db::Kind::Date && !cell.isEmpty()) {
                // An empty date cell is legitimate and stays empty; one with content must be an
                // ISO date.
                const QDate d = QDate::fromString(cell, Qt::ISODate);
                EXPECT_TRUE(d.isValid()) << "not a date: " << cell.toStdString();
                cell = settings.formatDate(d);
            }
        }
        l.rows.push_back(cells);
    }
    return l;
}

QStringList cellTypes(const QString& xlsx, int row, int columns)
{
    QProcess p;
    // Needs the unzip command on the machine; -p sends the sheet's XML to standard output instead
    // of unpacking it to disk.
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
    EXPECT_TRUE(p.waitForFinished(30000));
    QXmlStreamReader x(p.readAllStandardOutput());
    // Starts as that many empty strings, so a cell missing from the XML keeps its "".
    QStringList out(columns);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != u"c")
            continue;
        const QString ref = x.attributes().value(QLatin1String("r")).toString(); // "C2"
        qsizetype digits = 0;
        // Counts the letters in front: digits ends as the index of the first digit, 1 for "C2" and
        // 2 for "AB12".
        while (digits < ref.size() && ref[digits].isLetter())
            ++digits;
        if (ref.mid(digits).toInt() != row)
            continue;
        int column = 0;
        // Column letters are base 26 without a zero: A is 1, Z is 26, and AA is 1 * 26 + 1 = 27.
        for (qsizetype i = 0; i < digits; ++i)
            column = column * 26 + (ref[i].unicode() - 'A' + 1);
        if (column < 1 || column > columns)
            continue;
        // A cell without a "t" attribute is a number, the default of the format.
        const QString type = x.attributes().hasAttribute(QLatin1String("t")) ? x.attributes().value(QLatin1String("t")).toString() : QStringLiteral("n");
        out[column - 1] = QStringLiteral("t:") + type + (x.attributes().hasAttribute(QLatin1String("s")) ? QStringLiteral("/styled") : QString());
    }
    return out;
}

QStringList exportByMenu(widgets::Grid* grid)
{
    // The menu runs a loop of its own: it is answered from inside that loop.
    auto offered = std::make_shared<QStringList>();
    // The list is shared by pointer, so the callback has a valid place to write even if it runs
    // after this function has returned.
    QTimer::singleShot(0, grid, [offered] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            ADD_FAILURE() << "no context menu";
            return;
        }
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            *offered << a->text() + u'|' + a->shortcut().toString();
            if (a->text() == QStringLiteral("导出..."))
                chosen = a;
        }
        // Without the entry the menu is closed by hand; left open, its loop would keep the test
        // waiting.
        if (!chosen) {
            menu->close();
            return;
        }
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    const QPoint at = grid->viewport()->rect().center();
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    // sendEvent returns after the menu's loop has ended, by which time the timer above has made
    // its choice.
    QApplication::sendEvent(grid->viewport(), &e);
    QApplication::processEvents();
    return *offered;
}

void exportByKey(widgets::Grid* grid)
{
    QWidget* w = grid->window();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    // The action's shortcut works for the focused grid alone, so focus is checked before the key
    // is pressed.
    grid->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_E, Qt::ControlModifier);
}

void Fixture::SetUp()
{
    app::Settings::instance().resetForNewRun();
    // The hook reads answer at the moment of the call, so a test can change it between exports.
    // The suggested path is cut to its file name, as the folder depends on the machine.
    savepath::setHook([this](const QString& title, const QString& suggested, const QString& filter) {
        asked << title + u'|' + QFileInfo(suggested).fileName() + u'|' + filter;
        return answer;
    });
}

void Fixture::TearDown()
{
    // The hook holds this fixture's address, so it has to go before the fixture does.
    savepath::clearHook();
    // Puts back the delay that a test may have lowered to 0.
    report::setProgressShownAfter(400);
    app::Settings::instance().resetForNewRun();
}

QStringList Fixture::leftovers(const QStringList& mine) const
{
    // Hidden files are listed too, so a half-written file with a leading dot would be noticed.
    QStringList all = QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& m : mine)
        all.removeAll(m);
    return all;
}

QByteArray Fixture::bytes(const QString& file)
{
    QFile f(file);
    // A file that cannot be opened gives the same empty result as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Fixture::writeFile(const QString& file, const QByteArray& content)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

Listed Fixture::exported(widgets::Grid* grid, const char* name)
{
    // answer keeps the path after the call, so a caller can look at the same file again.
    answer = out(name);
    boxes.clear();
    const QStringList offered = exportByMenu(grid);
    EXPECT_EQ(offered, QStringList{QStringLiteral("导出...|Ctrl+E")});
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{testing_support::W(
                                 QStringLiteral("操作成功！"), QStringLiteral("数据已导出到 %1。").arg(QDir::toNativeSeparators(answer)))}));
    return readBack(answer, kindsShownBy(*grid));
}

} // namespace export_test
