// The renderer as a reader of its output sees it: PDF files of small fixtures turned back into
// text (pdftotext) and their fonts listed (pdffonts). With ARDENVO_RENDER_DIR naming a folder, the
// PDF files are left there, and pdftoppm's pictures of their pages beside them, to be looked at.

#include "fixture.h"

#include "report/output.h"
#include "report/paint.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace reports_test;

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// "第 3 页" as pdftotext gives it back (the blanks may be lost).
QRegularExpression pageNumber(int n)
{
    return QRegularExpression(QStringLiteral("第\\s*%1\\s*页").arg(n));
}

class Render : public Fixture {
protected:
    QString out(const QString& name)
    {
        const QString dir = qEnvironmentVariable("ARDENVO_RENDER_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            return QDir(dir).filePath(name);
        }
        return QDir(tmp.path()).filePath(name);
    }
    // The text of one page, or of all pages (page 0), as laid out on the paper.
    static QString text(const QString& pdf, int page = 0)
    {
        QStringList args{QStringLiteral("-layout")};
        if (page > 0)
            args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
        args << pdf << QStringLiteral("-");
        return run(QStringLiteral("pdftotext"), args);
    }
    static int pages(const QString& pdf)
    {
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    void pictures(const QString& pdf)
    {
        if (qEnvironmentVariable("ARDENVO_RENDER_DIR").isEmpty())
            return;
        QString stem = pdf;
        stem.chop(4);
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), pdf, stem});
    }

    // Six stock-out tickets of one to four lines, written out of ticket order.
    void someTickets()
    {
        const char* names[] = {"离合器片", "刹车片", "机油滤清器", "空气滤芯", "火花塞", "雨刮片"};
        const int order[] = {3, 1, 6, 2, 5, 4};
        for (int t : order)
            for (int l = 0; l < 1 + t % 4; ++l) {
                const QByteArray code = QStringLiteral("SP%1").arg(t * 10 + l, 5, 10, QLatin1Char('0')).toUtf8();
                addOut(ticket("ckd", 10 + t, t), code.constData(), names[(t + l) % 6], "2.00", "12.50",
                       t % 2 ? QStringLiteral("顺达汽修厂") : QStringLiteral("城东运输公司"));
            }
    }

    QTemporaryDir tmp;
};

TEST_F(Render, AStockOutPdfReadsAsVouchersWithTheirTotalsUnderTheLetterhead)
{
    someTickets();
    auto doc = document(chuku());
    const QString pdf = out(QStringLiteral("chuku.pdf"));
    ASSERT_TRUE(report::writePdf(*doc, pdf));
    pictures(pdf);
    const QString all = text(pdf);
    for (const char* expected : {"顺达汽车配件有限公司", "长春市南关区人民大街 1234 号", "销售（出库）报表", "打印日期：07.31.03",
                                 "产品编号", "零件号", "产品名称", "数量", "单价", "金额", "离合器片", "机油滤清器", "城东运输公司",
                                 "票号：2003-07-11ckd0001", "结算方式：现金", "经手人：李明"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_TRUE(pageNumber(1).match(all).hasMatch());
    // Every voucher under its own head, in ticket order, closed by its total: ticket t has
    // 1 + t % 4 lines of 2.00 at 12.50.
    int at = -1;
    for (int t = 1; t <= 6; ++t) {
        const int head = all.indexOf(QStringLiteral("票号：") + ticket("ckd", 10 + t, t));
        ASSERT_GT(head, at) << t;
        const int lines = 1 + t % 4;
        const QRegularExpression total(QStringLiteral("本单合计\\s+%1\\s+%2")
                                           .arg(QRegularExpression::escape(db::Fixed2::fromUnits(2 * lines).toDisplayString()),
                                                QRegularExpression::escape(db::Fixed2::fromCents(2500 * lines).toDisplayString())));
        const auto m = total.match(all, head);
        ASSERT_TRUE(m.hasMatch()) << t;
        at = head;
    }
    // 15 lines in all: 30.00 pieces for 375.00.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("总计（6 张出库单，15 行）\\s+30\\.00\\s+375\\.00")).match(all).hasMatch()) << all.toStdString();
}

TEST_F(Render, APageOnScreenIsTheSamePageAsOnPaper)
{
    someTickets();
    auto doc = document(chuku());
    const std::optional<report::Page> page = doc->pages().page(1);
    ASSERT_TRUE(page);
    // At the preview's 100 % and at four times that: the same page, in proportion.
    QImage small, large;
    for (auto [dpi, img] : {std::pair{96, &small}, std::pair{384, &large}}) {
        const QSize px(int(297 / 25.4 * dpi), int(210 / 25.4 * dpi));
        *img = QImage(px, QImage::Format_RGB32);
        img->setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
        img->setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
        img->fill(Qt::white);
        QPainter p(img);
        report::paintPage(p, *doc, *page);
    }
    if (!qEnvironmentVariable("ARDENVO_RENDER_DIR").isEmpty()) {
        small.save(out(QStringLiteral("screen-96dpi.png")));
        large.save(out(QStringLiteral("screen-384dpi.png")));
    }
    // The rules across the page stand at the same places, in proportion to the page.
    auto rules = [](const QImage& img) {
        std::vector<double> at;
        bool in = false;
        for (int y = 0; y < img.height(); ++y) {
            int dark = 0;
            for (int x = 0; x < img.width(); ++x)
                dark += qGray(img.pixel(x, y)) < 160;
            const bool rule = dark > img.width() * 6 / 10;
            // A double rule counts once.
            if (rule && !in && !at.empty() && double(y) / img.height() - at.back() < 1.5 / 210)
                in = true;
            if (rule && !in)
                at.push_back(double(y) / img.height());
            in = rule;
        }
        return at;
    };
    // (The large one brought down to the small one's size first, so that thin rules look alike.)
    const std::vector<double> a = rules(small), b = rules(large.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    ASSERT_GE(a.size(), 10u);
    auto list = [](const std::vector<double>& v) {
        QStringList s;
        for (double d : v)
            s << QString::number(d * 210, 'f', 1);
        return s.join(u' ').toStdString();
    };
    // Thin rules may fall either side of the threshold at one size and not the other: each rule
    // found at one size stands where one is found at the other.
    auto near = [](double at, const std::vector<double>& in) {
        for (double d : in)
            if (std::abs(d - at) < 1.3 / 210)
                return true;
        return false;
    };
    for (double at : a)
        EXPECT_TRUE(near(at, b)) << at * 210 << " mm: " << list(a) << " / " << list(b);
    EXPECT_LE(std::abs(int(a.size()) - int(b.size())), 2) << list(a) << " / " << list(b);
    // And the type grows with the page: the business's name spans the same share of its width.
    auto nameSpan = [](const QImage& img) {
        int top = -1, left = img.width(), right = -1;
        for (int y = 0; y < img.height() && (top < 0 || y < top + img.height() / 30); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    if (top < 0)
                        top = y;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return double(right - left) / img.width();
    };
    EXPECT_NEAR(nameSpan(small), nameSpan(large), 0.01);
    EXPECT_GT(nameSpan(small), 0.1);
}

TEST_F(Render, TheCjkFontIsEmbeddedSoThatAnotherMachineShowsEveryCharacter)
{
    someTickets();
    auto doc = document(chuku());
    const QString pdf = out(QStringLiteral("fonts.pdf"));
    ASSERT_TRUE(report::writePdf(*doc, pdf));
    const QStringList fonts = run(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    bool cjk = false;
    for (const QString& f : fonts) {
        // name type encoding emb sub uni object ID
        const QStringList cols = f.simplified().split(u' ');
        ASSERT_GE(cols.size(), 7) << f.toStdString();
        EXPECT_EQ(cols[cols.size() - 5], "yes") << "not embedded: " << f.toStdString();
        EXPECT_EQ(cols[cols.size() - 3], "yes") << "no text map: " << f.toStdString();
        cjk = cjk || f.contains(QStringLiteral("WenQuanYi"), Qt::CaseInsensitive);
    }
    EXPECT_TRUE(cjk) << fonts.join(u'\n').toStdString();
}

TEST_F(Render, PagesAreNumberedAndNoVoucherHeadIsParted)
{
    // Vouchers of 1 to 23 lines: heads fall all over the pages, one voucher is longer than a page.
    int line = 0;
    for (int t = 1; t <= 30; ++t) {
        const int lines = t == 17 ? 45 : 1 + (t * 7) % 23;
        for (int l = 0; l < lines; ++l, ++line) {
            const QByteArray code = QStringLiteral("SP%1").arg(line, 5, 10, QLatin1Char('0')).toUtf8();
            addOut(ticket("ckd", 1 + t % 28, t), code.constData(), "刹车片", "1.00", "3.00");
        }
    }
    auto doc = document(chuku());
    const QString pdf = out(QStringLiteral("breaks.pdf"));
    ASSERT_TRUE(report::writePdf(*doc, pdf));
    pictures(pdf);
    const int n = pages(pdf);
    ASSERT_GT(n, 10);
    ASSERT_EQ(doc->pages().pageCount(), n);
    const QRegularExpression code(QStringLiteral("SP\\d{5}"));
    for (int p = 1; p <= n; ++p) {
        SCOPED_TRACE(p);
        const QString page = text(pdf, p);
        EXPECT_TRUE(pageNumber(p).match(page).hasMatch());
        EXPECT_TRUE(page.contains(QStringLiteral("本页合计")));
        // After the last voucher head on the page there is a line of it.
        const int head = page.lastIndexOf(QStringLiteral("票号："));
        ASSERT_GE(head, 0);
        EXPECT_TRUE(code.match(page, head).hasMatch()) << page.toStdString();
    }
    // The long voucher goes on over a page under a head that says so.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("出\\s*库\\s*单\\s*（\\s*续\\s*）")).match(text(pdf)).hasMatch());
}

TEST_F(Render, TheStockListCarriesItsHeadingsOnEveryPageAndItsTotals)
{
    for (int i = 1; i <= 80; ++i) {
        const QByteArray code = QStringLiteral("SP%1").arg(i, 5, 10, QLatin1Char('0')).toUtf8();
        addStock(code.constData(), i % 2 ? "离合器片" : "火花塞", i % 5 == 0 ? "-1.00" : "3.00", "2.00");
    }
    auto doc = document(kucun());
    const QString pdf = out(QStringLiteral("kucun.pdf"));
    ASSERT_TRUE(report::writePdf(*doc, pdf));
    pictures(pdf);
    const int n = pages(pdf);
    ASSERT_GE(n, 2);
    for (int p = 1; p <= n; ++p) {
        const QString page = text(pdf, p);
        EXPECT_TRUE(page.contains(QStringLiteral("库存数量")) && page.contains(QStringLiteral("库存金额"))) << p;
        EXPECT_TRUE(pageNumber(p).match(page).hasMatch()) << p;
    }
    // 64 rows of 3.00 and 16 of -1.00: 176.00 pieces worth 352.00.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("总计（80 行）\\s+176\\.00\\s+352\\.00")).match(text(pdf, n)).hasMatch())
        << text(pdf, n).toStdString();
}

TEST_F(Render, APrinterGetsThePagesThePdfHas)
{
    // A printer that prints to a file: the path of the default printer, the dialog left out.
    someTickets();
    auto doc = document(chuku());
    const QString printed = out(QStringLiteral("printed.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        printer.setFullPage(true);
        printer.setPageLayout(report::pageLayout(doc->layout()));
        QPainter painter;
        ASSERT_TRUE(painter.begin(&printer));
        qint64 told = 0;
        EXPECT_TRUE(report::paintAll(*doc, printer, painter, [&](qint64 done, qint64 total) {
            EXPECT_EQ(total, 15);
            told = done;
            return true;
        }));
        EXPECT_EQ(told, 15);
    }
    const QString pdf = out(QStringLiteral("written.pdf"));
    ASSERT_TRUE(report::writePdf(*doc, pdf));
    EXPECT_EQ(pages(printed), pages(pdf));
    // Landscape A4 on the printer as in the file.
    const QString info = run(QStringLiteral("pdfinfo"), {printed});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)?")).match(info).hasMatch()) << info.toStdString();
    // The same words (the blanks between them follow the device's resolution).
    EXPECT_EQ(text(printed).simplified(), text(pdf).simplified());
}

TEST_F(Render, StockInVouchersNameTheSupplierAndTheThreePrices)
{
    addIn(ticket("rkd", 11, 1), "SP00001", "离合器片", "10.00", "5.00");
    addIn(ticket("rkd", 11, 1), "SP00002", "火花塞", "4.00", "2.50");
    addIn(ticket("rkd", 12, 2), "SP00003", "刹车片", "1.00", "80.00", QStringLiteral("华南配件批发部"));
    auto doc = document(ruku());
    const QString pdf = out(QStringLiteral("ruku.pdf"));
    ASSERT_TRUE(report::writePdf(*doc, pdf));
    pictures(pdf);
    const QString all = text(pdf);
    for (const char* expected : {"进货（入库）报表", "供应商：东风汽配供应公司", "供应商：华南配件批发部", "进价", "批发价", "零售价",
                                 "票号：2003-07-11rkd0001"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("入\\s*库\\s*单")).match(all).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("本单合计\\s+14\\.00\\s+60\\.00")).match(all).hasMatch()) << all.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("总计（2 张入库单，3 行）\\s+15\\.00\\s+140\\.00")).match(all).hasMatch()) << all.toStdString();
}

TEST_F(Render, AReportOverNoRowsIsOnePageWithItsHeadAndANilTotal)
{
    auto doc = document(ruku());
    const QString pdf = out(QStringLiteral("empty.pdf"));
    ASSERT_TRUE(report::writePdf(*doc, pdf));
    EXPECT_EQ(pages(pdf), 1);
    const QString all = text(pdf);
    EXPECT_TRUE(all.contains(QStringLiteral("进货（入库）报表")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("总计（0 张入库单，0 行）\\s+0\\.00\\s+0\\.00")).match(all).hasMatch()) << all.toStdString();
}

} // namespace
