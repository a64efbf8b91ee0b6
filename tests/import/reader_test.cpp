// The file readers: CSV in the encodings and with the separators spreadsheets save, quoted cells,
// and files that cannot be read; XLSX workbooks written by another program's writer.

#include "database/error.h"
#include "database/spreadsheet.h"
#include "files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace import_tests;
namespace ss = db::spreadsheet;

namespace {

// Expected cells are UTF-8 literals turned into a list. Comparing whole lists checks the number of
// cells as well as their text, so a row with one empty cell too many fails.
QStringList L(std::initializer_list<const char*> cells)
{
    QStringList out;
    for (const char* c : cells)
        out << QString::fromUtf8(c);
    return out;
}

TEST(Csv, EncodingsAndSeparatorsAreFoundFromTheFile)
{
    // The '|' stands in no cell, so replacing it below changes separators only. The curly quotes
    // are ordinary characters to a CSV reader, not cell quotes, and must still be there in the
    // second row's name.
    const QString text = QStringLiteral("产品编号|产品名称|进价\r\nSP00001|刹车片|12.50\r\nSP00002|“火花塞”|3\r\n");
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* encoding;
        QChar separator;
    };
    // replace() changes the string it is called on, so each variant starts from its own copy of
    // the text.
    const QString comma = QString(text).replace(u'|', u','), semi = QString(text).replace(u'|', u';'),
                  tab = QString(text).replace(u'|', u'\t');
    // FF FE is the little-endian mark. The code units are appended as they lie in memory, which
    // agrees with that mark on a little-endian machine; size() counts 16-bit units, hence twice as
    // many bytes.
    QByteArray utf16 = QByteArray("\xFF\xFE");
    utf16.append(reinterpret_cast<const char*>(tab.utf16()), tab.size() * 2);
    const std::vector<Case> cases = {
        {"UTF-8 without a mark, commas", comma.toUtf8(), "UTF-8", u','},
        {"UTF-8 with its mark, semicolons", QByteArray("\xEF\xBB\xBF") + semi.toUtf8(), "UTF-8", u';'},
        {"GB18030, commas", gb18030(comma), "GB18030", u','},
        {"GB18030, tabs", gb18030(tab), "GB18030", u'\t'},
        {"UTF-16 with its mark, tabs (a spreadsheet's Unicode text)", utf16, "UTF-16", u'\t'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto s = ss::parseCsv(c.bytes);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->encoding, QString::fromUtf8(c.encoding));
        EXPECT_EQ(s->separator, c.separator);
        EXPECT_EQ(s->header, L({"产品编号", "产品名称", "进价"}));
        ASSERT_EQ(s->rows.size(), 2u);
        EXPECT_EQ(s->rows[0], L({"SP00001", "刹车片", "12.50"}));
        EXPECT_EQ(s->rows[1], L({"SP00002", "“火花塞”", "3"}));
        // Rows are numbered as lines of the file with the header as 1, so the first data row is 2.
        EXPECT_EQ(s->rowNumbers, (std::vector<int>{2, 3}));
    }
}

TEST(Csv, QuotedCellsHoldSeparatorsLineBreaksAndQuotes)
{
    // The second record holds a separator, a line break and doubled quotes, each inside a quoted
    // cell. The third is nothing but separators, and the last ends at the end of the file without
    // a line break.
    const QByteArray bytes = "a,b,c\n\"x,1\",\"two\nlines\",\"say \"\"hi\"\"\"\n,,\nlast,\"\",end";
    const auto s = ss::parseCsv(bytes);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->rows.size(), 3u);
    EXPECT_EQ(s->rows[0], L({"x,1", "two\nlines", "say \"hi\""}));
    EXPECT_TRUE(s->rows[1].isEmpty()); // a row of empty cells, without a file's last line break
    // The empty cell in the middle stays, because a filled one follows it; without it "end" would
    // move to column b.
    EXPECT_EQ(s->rows[2], L({"last", "", "end"}));
    // The row after the one with a line break in a cell is the file's row 4, as a spreadsheet counts.
    EXPECT_EQ(s->rowNumbers, (std::vector<int>{2, 3, 4}));
}

// A refusal is a db::Error thrown by parseCsv, and its whole message is compared, so a change of
// wording there must be made here too.
TEST(Csv, FilesThatCannotBeReadAreRefusedWithTheirReason)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* says;
    };
    // The open quote is reported at row 2, where it begins, not at the end of the file. In the
    // last case 0x81 cannot begin a UTF-8 character, and 0x20 cannot follow it in GB18030.
    const std::vector<Case> cases = {
        {"a quote that never ends", "a,b\n1,\"open\n2,3\n", "第2行有一个引号直到文件末尾都没有结束"},
        {"an empty first row", "\n产品编号\nSP00001\n", "文件的第一行是空的，它应当写明各列的名称"},
        {"an empty file", "", "文件的第一行是空的，它应当写明各列的名称"},
        {"bytes that are neither UTF-8 nor GB18030", "a,b\n\x81\x20,x\n", "文件既不是UTF-8也不是GB18030编码的文字"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ss::parseCsv(c.bytes);
            // Reached only when parseCsv returns instead of throwing.
            ADD_FAILURE() << "read";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.says));
        }
    }
}

TEST(Csv, AMissingFileIsNamedAndReadingCanBeStopped)
{
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath(QStringLiteral("无.csv"));
    try {
        // The directory is new and empty, so the file cannot exist yet; the same path is written
        // further down.
        ss::read(path);
        ADD_FAILURE() << "read";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.kind(), db::Error::Kind::Missing);
        EXPECT_EQ(e.message(), QStringLiteral("无法读取文件 %1：文件不存在").arg(QDir::toNativeSeparators(path)));
    }
    QByteArray big = "产品编号\n";
    for (int i = 0; i < 20000; ++i)
        big += "SP00001\n";
    writeFile(path, big);
    int calls = 0;
    // The callback answers true on the first call (1 < 2) and false on the second (2 < 2). A
    // stopped read returns an empty result and throws nothing, and the count of exactly 2 shows
    // that the callback is not asked again after its refusal.
    EXPECT_FALSE(ss::read(path, 0, [&](double) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
    // Without a callback the same file is read to its end; the header is not counted among the
    // 20000 rows.
    EXPECT_EQ(ss::read(path)->rows.size(), 20000u);
}

TEST(Xlsx, AWorkbookOfAnotherWriterReadsAsItsSheetsShowIt)
{
    QTemporaryDir tmp;
    for (bool constantMemory : {false, true}) {
        SCOPED_TRACE(constantMemory ? "inline texts" : "shared texts");
        // The flag is part of the name, so each round writes and reads its own file.
        const QString path = QDir(tmp.path()).filePath(QStringLiteral("员工%1.xlsx").arg(constantMemory));
        // The data is on the second sheet, so a reader that ignored the sheet index would return
        // the note on the first. The fifth column has neither a header nor values, but must still
        // hold its place before 备注.
        writeXlsx(path,
                  {{QStringLiteral("说明"), {{"这一张不是数据"}}},
                   {QStringLiteral("员工"),
                    {{"员工编号", "员工姓名", "聘用日期", "薪金", "", "备注"},
                     {"YG00001", "张三", Cell::date("2003-07-17"), Cell::num(2500.5), "", "第一行"},
                     {"", "李四", Cell::date("1999-12-31"), Cell::num(3000), "", ""},
                     {"YG00003", "王五", "2001-02-03", Cell::num(0.1 + 0.2), "", "x"}}}},
                  constantMemory);
        EXPECT_EQ(ss::formatOf(path), ss::Format::Xlsx);
        EXPECT_EQ(ss::sheetNames(path), (QStringList{QStringLiteral("说明"), QStringLiteral("员工")}));
        const auto s = ss::read(path, 1);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->header, L({"员工编号", "员工姓名", "聘用日期", "薪金", "", "备注"}));
        ASSERT_EQ(s->rows.size(), 3u);
        EXPECT_EQ(s->rows[0], L({"YG00001", "张三", "2003-07-17", "2500.5", "", "第一行"}));
        // A row whose first cell is empty keeps its place; one that ends early is shorter.
        EXPECT_EQ(s->rows[1], L({"", "李四", "1999-12-31", "3000"}));
        // A number as the sheet shows it, not as the double holds it; a text date stays text.
        EXPECT_EQ(s->rows[2], L({"YG00003", "王五", "2001-02-03", "0.3", "", "x"}));
        EXPECT_EQ(s->rowNumbers, (std::vector<int>{2, 3, 4}));
        // A sheet with a single row gives that row as its header.
        EXPECT_EQ(ss::read(path, 0)->header, L({"这一张不是数据"}));
    }
}

TEST(Xlsx, ADamagedWorkbookIsRefusedWithItsName)
{
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath(QStringLiteral("坏.xlsx"));
    Rows rows{{"产品编号"}};
    for (int i = 0; i < 2000; ++i)
        rows.push_back({QStringLiteral("SP%1").arg(i, 5, 10, QLatin1Char('0'))});
    writeXlsx(path, {{QStringLiteral("Sheet1"), rows}});
    QFile f(path);
    // ReadWrite keeps the contents and lets the same handle read and then shorten the file;
    // WriteOnly alone would empty it on opening.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // An XLSX file is a zip archive, whose directory stands at the end, so the cut takes it away.
    f.resize(bytes.size() / 2); // a copy broken off half way
    f.close();
    // Each lambda has a type of its own; the unary plus turns both into the same function pointer
    // type, without which the list could not be deduced. Listing the sheets and reading one must
    // both refuse the file.
    for (auto read : {+[](const QString& p) { ss::sheetNames(p); }, +[](const QString& p) { ss::read(p); }}) {
        try {
            read(path);
            ADD_FAILURE() << "read";
        } catch (const db::Error& e) {
            // Only the beginning is compared, up to the opening bracket; the detail after it is
            // left free.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("无法读取文件 %1：文件不是有效的XLSX工作簿（").arg(QDir::toNativeSeparators(path))))
                << e.message().toStdString();
        }
    }
}

TEST(Xlsx, SerialDaysAreTheDatesTheSheetShows)
{
    struct Case {
        double serial;
        bool from1904;
        const char* date;
    };
    // Up to 59 the serial counts real days from 1900-01-01, and from 61 on it runs one ahead of
    // them, because 60 is no real day. A fraction is the time of day and is dropped: 37819.75 is
    // still 2003-07-17. The 1904 count begins at 0 and lies 1462 days behind, so 36357 there is
    // the same date as 37819 here.
    for (const Case& c : std::vector<Case>{{1, false, "1900-01-01"},
                                           {59, false, "1900-02-28"},
                                           {60, false, ""}, // the calendar's false 29 February 1900
                                           {61, false, "1900-03-01"},
                                           {37819, false, "2003-07-17"},
                                           {37819.75, false, "2003-07-17"},
                                           {0, false, ""},
                                           {0, true, "1904-01-01"},
                                           {36357, true, "2003-07-17"}})
        EXPECT_EQ(ss::dateOfSerial(c.serial, c.from1904), QString::fromUtf8(c.date)) << c.serial;
}

} // namespace
