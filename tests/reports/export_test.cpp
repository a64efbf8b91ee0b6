// Exports of rows to an Excel workbook and to CSV: what a spreadsheet program finds in them
// (numbers as numbers, dates as dates, the Chinese headings, a text never taken for a formula),
// further sheets past a sheet's last row, and a stopped or failed export that leaves any earlier
// file as it was and nothing half written.

#include "fixture.h"

#include "report/export.h"
#include "report/output.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace reports_test;

namespace {

// Gives each test three stock-out lines on two tickets, a folder to export into, and helpers that
// read an output file back without going through the export code. gtest builds a new object for
// every test, so files written by one test are not there for the next.
class Export : public Fixture {
protected:
    void SetUp() override
    {
        // The base comes first, as it resets the settings and fills in the company details. Of the
        // lines added after it, the first has a comma in the customer, the second a name that
        // looks like a formula and quotes in the customer, and the third is plain and takes the
        // default customer.
        Fixture::SetUp();
        addOut(ticket("ckd", 12, 1), "SP00001", "离合器片", "2.00", "1234.50", QStringLiteral("城东运输公司, 二车队"));
        addOut(ticket("ckd", 12, 1), "SP00002", "=1+1", "3.00", "4.00", QStringLiteral("说\"好\"的"));
        addOut(ticket("ckd", 15, 2), "SP00003", "刹车片", "1.00", "8.00");
    }
    std::shared_ptr<report::ResultRows> rows()
    {
        // Sorting by ticket number puts the ticket of the 12th before that of the 15th. The first
        // two lines share a ticket, and the tests count on them coming back in the order they were
        // added.
        return std::make_shared<report::ResultRows>(store().select(db::tables::ckdj, {}, db::Order::by("出库票号")));
    }
    // The title given here is also the name of the first sheet, which the workbook tests look for.
    report::ExportTable table() { return report::ExportTable::of(db::schema::table(db::tables::ckdj), QStringLiteral("出库报表")); }
    QString path(const char* name) { return QDir(tmp.path()).filePath(QString::fromLatin1(name)); }
    static QString unzip(const QString& xlsx, const QString& member)
    {
        // Needs the unzip program on the path; with -p it writes one member of the archive to
        // standard output. A member that is not there yields an empty text, so callers check for
        // that before they look for what must be absent.
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, member});
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    static QByteArray bytes(const QString& file)
    {
        QFile f(file);
        // A file that cannot be opened reads as empty, so a lost file fails the comparison with
        // "earlier" instead of passing unnoticed.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Files in the folder, the ones the test made itself left out.
    QStringList leftovers(const QStringList& mine) const
    {
        // Hidden files are listed too, so that a temporary file whose name starts with a dot is
        // found. Names in the caller's list that do not exist are simply not removed.
        QStringList all = QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString& m : mine)
            all.removeAll(m);
        return all;
    }

    QTemporaryDir tmp;
};

TEST_F(Export, CsvIsUtf8WithAByteOrderMarkAndReadsAsTheRows)
{
    auto r = rows();
    ASSERT_TRUE(report::exportRows(table(), *r, path("out.csv"), report::ExportFormat::Csv));
    const QByteArray b = bytes(path("out.csv"));
    // The mark is checked on the raw bytes and then cut off, or it would stick to the first
    // heading.
    ASSERT_TRUE(b.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(b.mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5); // heading, three rows, and the empty rest after the last line break
    EXPECT_EQ(lines[0], "出库票号,产品编号,零件号,产品名称,车型,产地,货位,单位,数量,单价,金额,客户全称,出库日期,操作员,经手人,结算方式");
    // The amount is 2.00 × 1234.50 = 2469.00, and the part number is made from the last four
    // characters of SP00001. Only the customer is in quotes, because of its comma.
    EXPECT_EQ(lines[1], ticket("ckd", 12, 1) + ",SP00001,0001-0012,离合器片,解放CA141,长春,A-01,个,2.00,1234.50,2469.00,"
                                               "\"城东运输公司, 二车队\",2003-07-12,张明,李明,现金");
    // A text that would start a formula stays a text; quotes inside a field are doubled.
    EXPECT_TRUE(lines[2].contains(QStringLiteral(",'=1+1,"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral(",\"说\"\"好\"\"的\","))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(ticket("ckd", 15, 2)));
    EXPECT_TRUE(lines[4].isEmpty());
}

TEST_F(Export, CsvTextsAreQuotedOnlyWhereTheyMustBe)
{
    // An apostrophe goes before a text that starts with =, +, - or @, while "a=b" stays as it is
    // because its sign is not at the start. Comma, quote and line break each call for quotes
    // around the field.
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"离合器片", "离合器片"}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"two\nlines", "\"two\nlines\""},
        {"=SUM(A1)", "'=SUM(A1)"}, {"+86 431", "'+86 431"}, {"-3", "'-3"}, {"@x", "'@x"}, {"", ""}, {"a=b", "a=b"},
    };
    for (auto& c : cases)
        EXPECT_EQ(report::csvText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(Export, AWorkbookHasChineseHeadingsNumbersAsNumbersAndDatesAsDates)
{
    auto r = rows();
    ASSERT_TRUE(report::exportRows(table(), *r, path("out.xlsx"), report::ExportFormat::Xlsx));
    const QString sheet = unzip(path("out.xlsx"), QStringLiteral("xl/worksheets/sheet1.xml"));
    // Stops here if the sheet could not be read, since the checks for something absent further
    // down would pass on an empty text.
    ASSERT_FALSE(sheet.isEmpty());
    // The headings, as texts.
    for (const char* h : {"出库票号", "产品名称", "数量", "金额", "客户全称", "出库日期"})
        EXPECT_TRUE(sheet.contains(QStringLiteral("<t>%1</t>").arg(QString::fromUtf8(h)))) << h;
    // Row 2: 数量 (column I) 2, 单价 (J) 1234.5, 金额 (K) 2469 as numbers; 出库日期 (M) 2003-07-12 as
    // the spreadsheet's day number 37814 under a date format.
    auto cell = [&](const QString& ref) {
        // Returns the cell's attributes and its content joined by a bar, so that one text serves
        // to check both type and value. A cell that is not found gives an empty text, which fails
        // the endsWith checks.
        const auto m = QRegularExpression(QStringLiteral("<c r=\"%1\"([^>]*)>(.*?)</c>").arg(ref)).match(sheet);
        return m.hasMatch() ? m.captured(1) + u'|' + m.captured(2) : QString();
    };
    EXPECT_TRUE(cell("I2").endsWith("|<v>2</v>")) << cell("I2").toStdString();
    EXPECT_TRUE(cell("J2").endsWith("|<v>1234.5</v>")) << cell("J2").toStdString();
    EXPECT_TRUE(cell("K2").endsWith("|<v>2469</v>")) << cell("K2").toStdString();
    EXPECT_TRUE(cell("M2").endsWith("|<v>37814</v>")) << cell("M2").toStdString();
    // In a worksheet a cell without the t attribute holds a number; a text cell carries one.
    EXPECT_FALSE(cell("I2").contains("t=\"")) << "a number must not be a text";
    EXPECT_TRUE(cell("D2").contains("离合器片"));
    // The formula-looking name is a text, never a formula.
    EXPECT_TRUE(cell("D3").contains("<t>=1+1</t>")) << cell("D3").toStdString();
    // A formula would be stored in an f element, so none may occur anywhere in the sheet.
    EXPECT_FALSE(sheet.contains("<f>"));
    // The date cell's style is a date format.
    const QString styles = unzip(path("out.xlsx"), QStringLiteral("xl/styles.xml"));
    EXPECT_TRUE(styles.contains("formatCode=\"yyyy-mm-dd\"")) << styles.toStdString();
    const QString book = unzip(path("out.xlsx"), QStringLiteral("xl/workbook.xml"));
    EXPECT_TRUE(book.contains("name=\"出库报表\""));
}

TEST_F(Export, RowsBeyondASheetsLastRowGoOnInAFurtherSheet)
{
    auto r = rows();
    // Sheets of two rows here: a heading and one line each.
    ASSERT_TRUE(report::exportRows(table(), *r, path("out.xlsx"), report::ExportFormat::Xlsx, {}, 2));
    // With a limit of two rows, the three lines need three sheets. The further ones take the title
    // with a number after it, starting at (2).
    const QString book = unzip(path("out.xlsx"), QStringLiteral("xl/workbook.xml"));
    for (const char* s : {"name=\"出库报表\"", "name=\"出库报表 (2)\"", "name=\"出库报表 (3)\""})
        EXPECT_TRUE(book.contains(QString::fromUtf8(s))) << s;
    // Every sheet repeats the heading in row 1 and has its one line in row 2; a row 3 would mean
    // that the limit was passed.
    for (int s = 1; s <= 3; ++s) {
        const QString sheet = unzip(path("out.xlsx"), QStringLiteral("xl/worksheets/sheet%1.xml").arg(s));
        EXPECT_TRUE(sheet.contains("<t>出库票号</t>")) << s;
        EXPECT_TRUE(sheet.contains("r=\"A2\"")) << s;
        EXPECT_FALSE(sheet.contains("r=\"A3\"")) << s;
    }
    // The limit used when none is given is the last row an Excel sheet can have.
    EXPECT_EQ(report::kSheetRows, 1048576);
}

TEST_F(Export, AStoppedExportLeavesTheEarlierFileAndNothingElse)
{
    for (auto [name, format] : {std::pair{"out.csv", report::ExportFormat::Csv}, std::pair{"out.xlsx", report::ExportFormat::Xlsx}}) {
        SCOPED_TRACE(name);
        QFile earlier(path(name));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
        earlier.write("earlier");
        earlier.close();
        auto r = rows();
        int told = 0;
        // With only three rows the progress is told once, when all are done. Answering false even
        // then must stop the export before the earlier file is replaced.
        EXPECT_FALSE(report::exportRows(table(), *r, path(name), format, [&](qint64 done, qint64 total) {
            EXPECT_EQ(total, 3);
            EXPECT_EQ(done, 3);
            ++told;
            return false;
        }));
        EXPECT_EQ(told, 1);
        EXPECT_EQ(bytes(path(name)), "earlier");
        // Both names are left out in both rounds, though the workbook does not exist yet in the
        // first.
        EXPECT_EQ(leftovers({QStringLiteral("out.csv"), QStringLiteral("out.xlsx")}), QStringList());
    }
    // A stopped PDF likewise.
    QFile earlier(path("out.pdf"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    auto doc = document(chuku());
    EXPECT_FALSE(report::writePdf(*doc, path("out.pdf"), [](qint64, qint64) { return false; }));
    EXPECT_EQ(bytes(path("out.pdf")), "earlier");
    EXPECT_EQ(leftovers({QStringLiteral("out.csv"), QStringLiteral("out.xlsx"), QStringLiteral("out.pdf")}), QStringList());
}

TEST_F(Export, AFileThatCannotBeWrittenIsToldPlainlyAndLeavesNothingBehind)
{
    // The folder is never made, so the file cannot be created there. Reaching ADD_FAILURE means
    // that the export threw nothing.
    const QString nowhere = QDir(tmp.path()).filePath("no such folder/out");
    auto r = rows();
    for (auto format : {report::ExportFormat::Csv, report::ExportFormat::Xlsx}) {
        try {
            report::exportRows(table(), *r, nowhere, format);
            ADD_FAILURE();
        } catch (const report::ExportError& e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(nowhere))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("无法建立文件")) << e.message().toStdString();
        }
    }
    auto doc = document(chuku());
    try {
        report::writePdf(*doc, nowhere);
        ADD_FAILURE();
    } catch (const report::OutputError& e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(nowhere))) << e.message().toStdString();
    }
    EXPECT_EQ(leftovers({}), QStringList());
}

TEST_F(Export, AFullDiskIsToldAndTheEarlierFileStaysWhole)
{
    // Enough lines to need more than the room left.
    for (int i = 0; i < 400; ++i)
        addOut(ticket("ckd", 20, 3 + i / 5), "SP00009", "火花塞", "1.00", "4.00");
    // Lowers the limit for as long as the object lives and puts the old one back even when an
    // exception leaves the block. The limit holds for the whole process, so the block must cover
    // no more than the export.
    struct Limit {
        // Files may grow to 8 KiB only; a write beyond fails as on a full disk.
        Limit()
        {
            // By default this signal ends the process; ignored, it lets the write return an error
            // that the export can report.
            std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &old);
            rlimit l = old;
            // Only the soft limit is lowered. The hard one stays, so the process may raise the
            // soft limit again afterwards.
            l.rlim_cur = 8 * 1024;
            setrlimit(RLIMIT_FSIZE, &l);
        }
        ~Limit() { setrlimit(RLIMIT_FSIZE, &old); }
        rlimit old{};
    };
    // The format beside out.pdf is not used: the branch below goes by the ending of the name.
    for (auto [name, format] : {std::pair{"out.csv", report::ExportFormat::Csv}, std::pair{"out.xlsx", report::ExportFormat::Xlsx},
                                std::pair{"out.pdf", report::ExportFormat::Csv}}) {
        SCOPED_TRACE(name);
        QFile earlier(path(name));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
        earlier.write("earlier");
        earlier.close();
        // Rows and document are read before the limit applies, so that only the writing of the
        // output meets it.
        auto r = rows();
        auto doc = document(chuku());
        // Stays empty if nothing is thrown, and then the checks after the block fail.
        QString message;
        {
            Limit full;
            try {
                if (QString::fromLatin1(name).endsWith(".pdf"))
                    report::writePdf(*doc, path(name));
                else
                    report::exportRows(table(), *r, path(name), format);
            } catch (const report::ExportError& e) {
                message = e.message();
            } catch (const report::OutputError& e) {
                message = e.message();
            }
        }
        EXPECT_TRUE(message.contains("磁盘可能已满")) << name << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path(name)))) << message.toStdString();
        EXPECT_EQ(bytes(path(name)), "earlier");
    }
    EXPECT_EQ(leftovers({QStringLiteral("out.csv"), QStringLiteral("out.xlsx"), QStringLiteral("out.pdf")}), QStringList());
}

} // namespace
