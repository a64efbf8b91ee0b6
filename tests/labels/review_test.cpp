// The label screen as a user at the counter meets it: ranges typed in lower case or in full-width
// characters, locations that the stroke order counts as one, the last sheet, codes that cannot be
// barcodes.

#include "fixture.h"

#include "report/labelrows.h"
#include "widgets/grid.h"

#include "report/output.h"
#include "report/previewwindow.h"
#include "report/progressdialog.h"
#include "widgets/savepath.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QSpinBox>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace labels_test;

namespace {

class LabelReview : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        addGoods();
    }
    QStringList listed()
    {
        QStringList out;
        auto* rows = screen().findChild<widgets::Grid*>(QStringLiteral("Grid1"))->model();
        for (int r = 0; r < rows->rowCount(); ++r)
            out << rows->index(r, 0).data().toString();
        return out;
    }
};

// The ends of a range typed in small letters, or in full-width characters (as a Chinese input
// method left in full-width types them), take the same goods as the codes and locations written
// as they are stored; the stored forms keep their results.
TEST_F(LabelReview, RangeEndsTypedInSmallOrFullWidthLettersTakeTheirGoods)
{
    struct Case {
        bool codes;
        QString from, to;
        QStringList found;
    };
    const QStringList twoToFour{"SP00002", "SP00003", "SP00004"};
    const QStringList aisleA01{"SP00001", "SP00006", "SP00002"};
    const std::vector<Case> cases = {
        {true, "SP00002", "SP00004", twoToFour},
        {true, "sp00002", "sp00004", twoToFour},
        {true, "Sp00002", "sP00004", twoToFour},
        {true, u"ＳＰ００００２"_qs, u"ＳＰ００００４"_qs, twoToFour},
        {true, u"ｓｐ００００２"_qs, u"ｓｐ００００４"_qs, twoToFour},
        {true, QString(), "sp00002", {"SP00001", "SP00002"}},
        {true, u"ｓｐ００００５"_qs, QString(), {"SP00005", "SP00006"}},
        {false, "A-01", "A-01", aisleA01},
        {false, "a-01", "a-01", aisleA01},
        {false, u"Ａ－０１"_qs, u"ａ－０１"_qs, aisleA01},
        {false, "a", "b", {"SP00001", "SP00006", "SP00002", "SP00003", "SP00004"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        boxes.clear();
        if (c.codes)
            selectCodes(c.from, c.to);
        else
            selectLocations(c.from, c.to);
        EXPECT_EQ(listed(), c.found) << i << " " << c.from.toStdString() << " .. " << c.to.toStdString();
        EXPECT_EQ(boxes.count(), 0) << i;
    }
}

// One label per unit in stock, the preview open while the counter sells and buys: the printout is
// the labels the preview counted and shows, each once, and it ends.
TEST_F(LabelReview, StockThatChangesWhileThePreviewIsOpenPrintsTheLabelsThePreviewShows)
{
    auto setQty = [&](const char* qty) {
        store().update(db::tables::kc, db::Condition::exact("产品编号", QStringLiteral("SP00001")),
                       {{"库存数量", [qty](const db::Row&) { return db::Value(num(qty)); }}});
    };
    // More labels than the pages read at a time: 600 of SP00001 and 2 of SP00003, 29 sheets.
    setQty("600.00");
    chooseLayout("label-a4");
    selectCodes(QStringLiteral("SP00001"), QStringLiteral("SP00003"));
    QTest::mouseClick(screen().findChild<QRadioButton*>(QStringLiteral("copiesByStock")), Qt::LeftButton, {}, QPoint(4, 4));
    click("cpreview");
    auto previews = screen().findChildren<report::PreviewWindow*>();
    ASSERT_EQ(previews.size(), 1);
    report::PreviewWindow* preview = previews.front();
    QApplication::processEvents(); // the sheets counted
    ASSERT_EQ(preview->pageCount(), std::optional<int>(29));

    for (const char* qty : {"700.00", "100.00"}) {
        SCOPED_TRACE(qty);
        setQty(qty);
        const QString file = QDir(tmp.path()).filePath(QStringLiteral("labels-%1.pdf").arg(QString::fromLatin1(qty)));
        int pages = 0;
        const bool whole = report::writePdf(preview->document(), file, [&](qint64, qint64) { return ++pages < 100; });
        ASSERT_TRUE(whole) << "stopped after " << pages << " pages";
        EXPECT_EQ(pages, 29);
        const QStringList codes = decodedCodes(file, QStringLiteral("label-a4"));
        EXPECT_EQ(codes.size(), 602);
        EXPECT_EQ(codes.count(QStringLiteral("SP00001")), 600);
        EXPECT_EQ(codes.mid(600), (QStringList{"SP00003", "SP00003"}));
    }
    EXPECT_EQ(boxes.count(), 0);
}

// Location labels, one per location: a location that the stroke order counts as the same (a
// zero-width space or a soft hyphen pasted in with it, a character written in another of its
// Unicode forms) sorts among the others and gets no label of its own between them.
TEST_F(LabelReview, OneLabelForALocationWhateverInvisibleDifferencesItsGoodsHold)
{
    addProduct({"SP00011", "", "轮毂螺栓", "解放CA141", "C-01", "1.00"});
    addProduct({"SP00012", "", "轮毂螺母", "解放CA141", "C-01\u200B", "1.00"});
    addProduct({"SP00013", "", "轮毂垫圈", "解放CA141", "C-01", "1.00"});
    addProduct({"SP00014", "", "轮毂盖", "解放CA141", "C-\u00AD02", "1.00"});
    addProduct({"SP00015", "", "轮胎气门", "解放CA141", "C-02", "1.00"});
    addProduct({"SP00016", "", "轮胎", "解放CA141", "C-02", "1.00"});
    chooseLayout("location-a4");
    selectLocations(QStringLiteral("C"), QStringLiteral("C"));
    const std::shared_ptr<report::Document> doc = screen().document();
    ASSERT_TRUE(doc);
    QStringList locations;
    for (const db::Row& r : doc->rows().read(0, 100))
        locations << r.text("货位").remove(QChar(0x200B)).remove(QChar(0xAD));
    EXPECT_EQ(locations, (QStringList{"C-01", "C-02"}));
    EXPECT_EQ(boxes.count(), 0);
}

// The last sheet: full when the labels fill it exactly, with no empty sheet after it; partly
// filled otherwise; the preview counts the sheets so.
TEST_F(LabelReview, TheLastSheetHoldsWhatIsLeftAndNoEmptySheetFollows)
{
    struct Case {
        const char* to; // SP00001 to this
        int copies;
        int sheets;
        int onLast;
    } cases[] = {{"SP00003", 7, 1, 21}, {"SP00003", 8, 2, 3}, {"SP00006", 7, 2, 21}, {"SP00001", 1, 1, 1}, {"SP00006", 4, 2, 3}};
    chooseLayout("label-a4");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to) + " x" + std::to_string(c.copies));
        selectCodes(QStringLiteral("SP00001"), QString::fromLatin1(c.to));
        QTest::mouseClick(screen().findChild<QRadioButton*>(QStringLiteral("copiesEach")), Qt::LeftButton, {}, QPoint(4, 4));
        screen().findChild<QSpinBox*>(QStringLiteral("copies"))->setValue(c.copies);
        click("cpreview");
        auto previews = screen().findChildren<report::PreviewWindow*>();
        ASSERT_EQ(previews.size(), 1);
        report::PreviewWindow* p = previews.front();
        QApplication::processEvents();
        EXPECT_EQ(p->pageCount(), std::optional<int>(c.sheets));
        EXPECT_EQ(p->findChild<QLabel*>(QStringLiteral("pageCount"))->text(), QStringLiteral("页，共 %1 页").arg(c.sheets));
        p->showPage(INT_MAX);
        EXPECT_EQ(p->currentPage(), c.sheets);
        EXPECT_EQ(int(p->document().pages().page(c.sheets)->bands.size()), c.onLast);
        EXPECT_TRUE(p->document().pages().page(c.sheets)->last);
        delete p;
    }
    EXPECT_EQ(boxes.count(), 0);
}

// 导出PDF of many labels from their preview: the progress display comes up, and 取消 stops the
// export with no file left.
TEST_F(LabelReview, ALongLabelExportCanBeCancelled)
{
    report::setProgressShownAfter(0);
    const QString file = QDir(tmp.path()).filePath(QStringLiteral("labels.pdf"));
    savepath::setHook([&](const QString&, const QString&, const QString&) { return file; });
    // More goods than the preview counts the labels of while it opens.
    {
        db::Transaction tx(store());
        for (int i = 0; i < 20000; ++i)
            store().insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP1%1").arg(i, 5, 10, QChar(u'0'))}});
        tx.commit();
    }
    chooseLayout("label-roll");
    selectCodes(QStringLiteral("SP1"), QString());
    QTest::mouseClick(screen().findChild<QRadioButton*>(QStringLiteral("copiesEach")), Qt::LeftButton, {}, QPoint(4, 4));
    screen().findChild<QSpinBox*>(QStringLiteral("copies"))->setValue(5);
    click("cpreview");
    auto* p = screen().findChildren<report::PreviewWindow*>().front();
    QApplication::processEvents();
    ASSERT_FALSE(p->pageCount());
    bool seen = false;
    QTimer press;
    press.setInterval(30);
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) {
                seen = true;
                for (auto* b : d->findChildren<QPushButton*>())
                    if (b->text() == QStringLiteral("取消"))
                        QTest::mouseClick(b, Qt::LeftButton);
            }
    });
    press.start();
    QTest::mouseClick(p->findChild<QPushButton*>(QStringLiteral("pdfButton")), Qt::LeftButton);
    press.stop();
    savepath::clearHook();
    report::setProgressShownAfter(400);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(boxes.count(), 0);
}

} // namespace
