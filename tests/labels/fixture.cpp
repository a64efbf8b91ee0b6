/*
 * Puts goods and stock into a test's store, works the label screen as a user would, and reads back
 * the labels it produces. A test adds rows, picks a layout, runs one of the select functions, and
 * calls pdf(), which writes the document the screen then offers. The free functions judge that
 * file from outside, through command-line PDF tools and a barcode reader that all go through
 * run(). The screen is made on first use and shared by the helpers of one test, so a layout or
 * selection stays in force until another replaces it.
 */
#include "fixture.h"

#include "report/output.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <tuple>

namespace labels_test {

// Lets tests write quantities and prices as text such as "12.50". The parse result is unwrapped
// with no fallback, so the text has to be a valid number.
db::Fixed2 num(const char* text)
{
    return db::Fixed2::parse(QString::fromLatin1(text)).value();
}

// Blocks until the program ends, for at most two minutes. A caller passing exitCode judges the
// code itself; without it, a code other than 0 fails the test and shows the program's error
// output. These are non-fatal checks, so the output is returned even after a failure.
QString run(const QString& program, const QStringList& args, int* exitCode)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString();
    if (exitCode)
        *exitCode = p.exitCode();
    else
        EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Turns each page into a grey picture, cuts it into one picture per label place, and decodes them
// all in one zbarimg call. The result follows page order and then cell order. The layout must be
// the one the PDF was printed with, because its margins and label sizes decide where the cuts
// fall.
QStringList decodedCodes(const QString& pdf, const QString& layoutName, int dpi)
{
    const report::Layout layout = report::Layout::load(report::layoutFile(layoutName), db::schema::table(db::tables::spinfo));
    const report::LabelSheet& sheet = *layout.labels;
    QTemporaryDir pictures;
    const QString stem = QDir(pictures.path()).filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dpi), pdf, stem});
    // The reader takes one barcode of a picture for each code it holds (copies of a code on one
    // page come back as one): each label is cut out of its page and read alone.
    const double px = dpi / 25.4;
    QStringList cells;
    // The list of pages is taken once, before the loop saves its cuts. This matters because the
    // cuts land in the same folder under names that also match page-*.png.
    for (const QString& f : QDir(pictures.path()).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name)) {
        const QImage page(QDir(pictures.path()).filePath(f));
        EXPECT_FALSE(page.isNull()) << f.toStdString();
        for (int cell = 0; cell < sheet.perPage(); ++cell) {
            // Positions and sizes are in millimetres and px converts them: at 200 dpi a 63.5 mm
            // label is 500 pixels wide. The rectangle is clipped to the page, since rounding may
            // carry it past the edge.
            const QPointF at = sheet.at(cell, layout.margins);
            const QRect r(int(at.x() * px), int(at.y() * px), int(sheet.label.width() * px), int(sheet.label.height() * px));
            const QString name = QDir(pictures.path()).filePath(QStringLiteral("%1-%2.png").arg(f.chopped(4)).arg(cell, 3, 10, QLatin1Char('0')));
            page.copy(r.intersected(page.rect())).save(name);
            cells << name;
        }
    }
    // Passing rc to run() takes over the check of the exit code, because empty places are normal
    // on a partly filled sheet.
    int rc = 0;
    // zbarimg exits 4 when some picture holds no barcode (an empty place, a label without one).
    const QString xml = run(QStringLiteral("zbarimg"), QStringList{QStringLiteral("--nodbus"), QStringLiteral("--xml"), QStringLiteral("-q")} + cells, &rc);
    EXPECT_TRUE(rc == 0 || rc == 4) << "zbarimg " << rc;
    QStringList codes;
    // Both patterns are lazy and let the dot match line breaks, so each match ends at its own
    // closing tag and a source element may span several lines.
    static const QRegularExpression source(QStringLiteral("<source href='([^']*)'>(.*?)</source>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression data(QStringLiteral("<data><!\\[CDATA\\[(.*?)\\]\\]></data>"), QRegularExpression::DotMatchesEverythingOption);
    int sources = 0;
    for (auto it = source.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        ++sources;
        QStringList here;
        for (auto d = data.globalMatch(m.captured(2)); d.hasNext();)
            here << d.next().captured(1);
        // One cut holds one label, so a second code here means that the cut took in part of a
        // neighbour or that the layout is not the PDF's.
        EXPECT_LE(here.size(), 1) << m.captured(1).toStdString();
        codes << here;
    }
    // Each cut has to be reported once, with or without a barcode. Otherwise a skipped picture
    // would look like a label without a code.
    EXPECT_EQ(sources, cells.size());
    return codes;
}

QString pdfText(const QString& pdf)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// Gives -1 when pdfinfo prints no page count, which no expected count can equal.
int pdfPages(const QString& pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

void Fixture::SetUp()
{
    report::setLayoutFolder(QString()); // the shipped layouts, beside the program
}

// The screen was built on the store, so it goes first, while the store is still there. The layout
// folder is set outside the fixture object and would carry over into the next test.
void Fixture::TearDown()
{
    screen_.reset();
    report::setLayoutFolder(QString());
}

void Fixture::addProduct(const Product& p)
{
    store().insertNamed(db::tables::spinfo, {{"产品编号", QString::fromUtf8(p.code)},
                                             {"零件号", QString::fromUtf8(p.part)},
                                             {"产品名称", QString::fromUtf8(p.name)},
                                             {"单位", QStringLiteral("个")},
                                             {"车型", QString::fromUtf8(p.model)},
                                             {"产地", QStringLiteral("长春")},
                                             {"货位", QString::fromUtf8(p.location)},
                                             {"进价", num("1.00")},
                                             {"批发价", num("2.00")},
                                             {"零售价", num(p.retail)}});
}

// The goods cover the edge cases: SP00004 has no part number, SP00005 no location, and SP00001 and
// SP00006 share A-01-1. Stock of 3.00, 0.00, 1.50 and -1.00 gives 3, 0, 2 and 0 labels when
// printing by stock; SP00005 and SP00006 have no stock row at all.
void Fixture::addGoods()
{
    // Stored out of code order, so that the code order is the labels' own doing.
    addProduct({"SP00003", "1601-00013", "离合器压盘", "解放CA141", "A-02-1", "30.00"});
    addProduct({"SP00001", "1601-00012", "离合器片", "解放CA141", "A-01-1", "8.00"});
    addProduct({"SP00002", "3501-00120", "刹车片", "东风EQ140", "A-01-2", "12.50"});
    addProduct({"SP00004", "", "机油滤清器", "桑塔纳", "B-01", "1234.50"});
    addProduct({"SP00005", "7700-01", "火花塞", "桑塔纳", "", "6.00"});
    addProduct({"SP00006", "1109-00020", "空气滤芯", "东风EQ140", "A-01-1", "15.00"});
    setStock("SP00001", "3.00");
    setStock("SP00002", "0.00");
    setStock("SP00003", "1.50");
    setStock("SP00004", "-1.00");
}

// Inserts a new row and does not look for an existing one, so it suits a product without stock so
// far; a later change needs an update of the store.
void Fixture::setStock(const char* code, const char* qty)
{
    store().insertNamed(db::tables::kc, {{"产品编号", QString::fromLatin1(code)}, {"库存数量", num(qty)}});
}

form::LabelPrint& Fixture::screen()
{
    if (!screen_) {
        screen_ = std::make_unique<form::LabelPrint>(store(), nullptr);
        // The unique_ptr owns the screen. If closing the window also deleted it, the pointer would
        // dangle and be deleted again in TearDown.
        screen_->setAttribute(Qt::WA_DeleteOnClose, false);
        screen_->show();
        screen_->activateWindow();
        QApplication::setActiveWindow(screen_.get());
    }
    return *screen_;
}

// Relies on the combo box listing the layouts in the order of layouts(), so that a position in one
// is an index in the other. An unknown name fails the test but returns from this helper alone; the
// test body goes on.
void Fixture::chooseLayout(const char* name)
{
    const auto& names = screen().layouts();
    const auto it = std::find(names.begin(), names.end(), QString::fromLatin1(name));
    ASSERT_NE(it, names.end()) << name;
    screen().findChild<QComboBox*>(QStringLiteral("labelLayout"))->setCurrentIndex(int(it - names.begin()));
}

void Fixture::selectCodes(const QString& from, const QString& to)
{
    // The click goes near the left edge, onto the button's indicator, because the centre of a wide
    // radio button can lie beyond its text and miss.
    QTest::mouseClick(screen().findChild<QRadioButton*>(QStringLiteral("byCodes")), Qt::LeftButton, {}, QPoint(4, 4));
    screen().findChild<QLineEdit*>(QStringLiteral("codeFrom"))->setText(from);
    screen().findChild<QLineEdit*>(QStringLiteral("codeTo"))->setText(to);
    click("cquery");
}

// The upper end also takes locations that begin with it: "A-01" to "A-01" finds A-01-1 and A-01-2.
void Fixture::selectLocations(const QString& from, const QString& to)
{
    QTest::mouseClick(screen().findChild<QRadioButton*>(QStringLiteral("byLocations")), Qt::LeftButton, {}, QPoint(4, 4));
    screen().findChild<QLineEdit*>(QStringLiteral("locationFrom"))->setText(from);
    screen().findChild<QLineEdit*>(QStringLiteral("locationTo"))->setText(to);
    click("cquery");
}

void Fixture::selectBy(const QString& column, const QString& op, const QString& text)
{
    QTest::mouseClick(screen().findChild<QRadioButton*>(QStringLiteral("byCondition")), Qt::LeftButton, {}, QPoint(4, 4));
    screen().findChild<QComboBox*>(QStringLiteral("searchColumn"))->setCurrentText(column);
    auto* op_ = screen().findChild<QComboBox*>(QStringLiteral("searchOperator"));
    // An empty op leaves no operator chosen. So does a misspelt one, as findText also gives -1.
    op_->setCurrentIndex(op.isEmpty() ? -1 : op_->findText(op));
    screen().findChild<QLineEdit*>(QStringLiteral("searchText"))->setText(text);
    click("cquery");
}

void Fixture::click(const char* button)
{
    auto* b = screen().findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    // A disabled button would ignore the click, and the test would go on with the results of the
    // previous query.
    ASSERT_TRUE(b->isEnabled()) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

QString Fixture::out(const QString& name)
{
    // With this variable set, the PDFs are kept in a folder of the caller's choice for looking at;
    // otherwise they go when the fixture's temporary folder does.
    const QString dir = qEnvironmentVariable("ARDENVO_RENDER_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        return QDir(dir).filePath(name);
    }
    return QDir(tmp.path()).filePath(name);
}

QString Fixture::pdf(const QString& name)
{
    // No document means the screen found nothing to print, and the empty path tells the test so. A
    // failed write is recorded as a failure, but the path is still returned.
    const std::shared_ptr<report::Document> doc = screen().document();
    if (!doc)
        return {};
    const QString path = out(name);
    EXPECT_TRUE(report::writePdf(*doc, path));
    return path;
}

} // namespace labels_test
