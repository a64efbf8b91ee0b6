// A list whose texts hold control characters (a line end written CR LF, as a text pasted or
// imported from another program keeps it) exported to a workbook and read back: the same texts.
// A workbook writes such a character as _xHHHH_ (and a text that itself reads _xHHHH_ with its
// first "_" so written), which a spreadsheet program reads back as the character. A CSV file's
// texts that a spreadsheet would take for formulas come back as they were too.

#include "lists.h"

#include "form/kcpandian.h"
#include "widgets/grid.h"

#include <QApplication>
#include <QProcess>

namespace export_test {
namespace {

TEST_F(Fixture, AWorkbookGivesBackTextsWithControlCharactersAsTheyWere)
{
    const QString names[] = {QStringLiteral("前刹车片\r\n加厚"), QStringLiteral("后刹车片\r加厚"), QStringLiteral("制表\t符"),
                             QStringLiteral("响铃\x07符"), QStringLiteral("型号_x0041_"), QStringLiteral("_x000D_"),
                             // What a spreadsheet would take for a formula: written behind an
                             // apostrophe that marks it as text, read back without it.
                             QStringLiteral("-3号"), QStringLiteral("+86 431"), QStringLiteral("=1+1"), QStringLiteral("@家")};
    int i = 0;
    for (const QString& name : names)
        store().insertNamed(db::tables::kc, {{"产品编号", QStringLiteral("SP%1").arg(++i, 5, 10, QChar(u'0'))}, {"产品名称", name}});
    auto* screen = new form::KcPandian(store(), nullptr);
    screen->show();
    QApplication::setActiveWindow(screen);
    auto* grid = screen->findChild<widgets::Grid*>(QStringLiteral("grid"));
    ASSERT_NE(grid, nullptr);
    const Listed shown = shownBy(*grid);
    ASSERT_EQ(shown.rows.size(), std::size(names));
    for (size_t r = 0; r < std::size(names); ++r)
        EXPECT_EQ(shown.rows[r][2], names[r]);
    for (const char* file : {"stock.xlsx", "stock.csv"}) {
        SCOPED_TRACE(file);
        const Listed back = exported(grid, file);
        EXPECT_EQ(back.headings, shown.headings);
        ASSERT_EQ(back.rows.size(), shown.rows.size());
        for (size_t r = 0; r < shown.rows.size(); ++r)
            EXPECT_EQ(back.rows[r], shown.rows[r]) << r;
    }
    // As a spreadsheet program finds them in the file: the line end's CR escaped, and a text that
    // reads like an escape kept the text it is.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), out("stock.xlsx"), QStringLiteral("xl/worksheets/sheet1.xml")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(sheet.contains(QStringLiteral("前刹车片_x000D_\n加厚"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("型号_x005F_x0041_"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral(">_x005F_x000D_<"))) << sheet.toStdString();
    delete screen;
}

} // namespace
} // namespace export_test
