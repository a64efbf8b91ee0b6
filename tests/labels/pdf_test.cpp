// Labels as their reader sees them: PDF files of a small fixture turned into pictures and their
// barcodes decoded, the codes in label order, one per label and copy; their texts read back.

#include "fixture.h"

#include <QComboBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

using namespace labels_test;

namespace {

class Pdf : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        addGoods();
    }
    void copies(int n)
    {
        QTest::mouseClick(screen().findChild<QRadioButton*>(QStringLiteral("copiesEach")), Qt::LeftButton, {}, QPoint(4, 4));
        screen().findChild<QSpinBox*>(QStringLiteral("copies"))->setValue(n);
    }
    // The layout chosen.
    QString current()
    {
        return screen().layouts()[size_t(screen().findChild<QComboBox*>(QStringLiteral("labelLayout"))->currentIndex())];
    }
    void copiesByStock()
    {
        QTest::mouseClick(screen().findChild<QRadioButton*>(QStringLiteral("copiesByStock")), Qt::LeftButton, {}, QPoint(4, 4));
    }
};

TEST_F(Pdf, ASheetOfProductLabelsGivesBackEveryCodeInOrderOncePerCopy)
{
    chooseLayout("label-a4");
    selectCodes(QStringLiteral("SP00002"), QStringLiteral("SP00006"));
    copies(3);
    const QString file = pdf(QStringLiteral("label-a4.pdf"));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(pdfPages(file), 1); // 15 labels on a sheet of 21
    QStringList expected;
    for (const char* code : {"SP00002", "SP00003", "SP00004", "SP00005", "SP00006"})
        for (int i = 0; i < 3; ++i)
            expected << QString::fromLatin1(code);
    EXPECT_EQ(decodedCodes(file, current()), expected);
    const QString text = pdfText(file);
    for (const char* t : {"刹车片", "离合器压盘", "机油滤清器", "零件号：3501-00120", "车型：东风EQ140", "货位：A-02-1",
                          "￥12.50", "￥1,234.50", "火花塞"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
}

TEST_F(Pdf, LabelsRunOnToFurtherSheetsAndTheRollGivesOneLabelAPage)
{
    // 6 goods × 4 copies = 24 labels: a full sheet of 21 and 3 on the next.
    chooseLayout("label-a4");
    selectCodes(QString(), QStringLiteral("SP99999"));
    copies(4);
    const QString sheets = pdf(QStringLiteral("label-a4-two.pdf"));
    EXPECT_EQ(pdfPages(sheets), 2);
    QStringList expected;
    for (int p = 1; p <= 6; ++p)
        for (int i = 0; i < 4; ++i)
            expected << QStringLiteral("SP%1").arg(p, 5, 10, QLatin1Char('0'));
    EXPECT_EQ(decodedCodes(sheets, current()), expected);

    chooseLayout("label-roll");
    copies(1);
    const QString roll = pdf(QStringLiteral("label-roll.pdf"));
    EXPECT_EQ(pdfPages(roll), 6);
    EXPECT_EQ(decodedCodes(roll, current(), 300),
              (QStringList{"SP00001", "SP00002", "SP00003", "SP00004", "SP00005", "SP00006"}));
    EXPECT_TRUE(pdfText(roll).contains(QStringLiteral("离合器片")));
}

TEST_F(Pdf, ThePartNumberMayBeTheBarcodeAndAProductWithoutOneSaysSo)
{
    chooseLayout("label-a4");
    screen().findChild<QComboBox*>(QStringLiteral("barcodeField"))->setCurrentIndex(1);
    selectBy(QStringLiteral("产品名称"), QStringLiteral("like"), QStringLiteral("器"));
    const QString file = pdf(QStringLiteral("label-parts.pdf"));
    // 离合器片 (SP00001), 离合器压盘 (SP00003) and 机油滤清器 (SP00004, no part number), in code order.
    EXPECT_EQ(decodedCodes(file, current()), (QStringList{"1601-00012", "1601-00013"}));
    EXPECT_TRUE(pdfText(file).contains(QStringLiteral("（无零件号）")));
}

TEST_F(Pdf, OneLabelPerUnitInStock)
{
    chooseLayout("label-a4");
    selectCodes(QStringLiteral("SP00001"), QStringLiteral("SP00006"));
    copiesByStock();
    // SP00001: 3 in stock; SP00002: none; SP00003: 1.50, a part counting as one; SP00004: below
    // zero; SP00005 and SP00006: no stock row.
    EXPECT_EQ(decodedCodes(pdf(QStringLiteral("label-stock.pdf")), current()),
              (QStringList{"SP00001", "SP00001", "SP00001", "SP00003", "SP00003"}));
    EXPECT_EQ(boxes.count(), 0);

    selectCodes(QStringLiteral("SP00004"), QStringLiteral("SP00006"));
    EXPECT_TRUE(pdf(QStringLiteral("none.pdf")).isEmpty());
    EXPECT_EQ(boxes.last(), testing_support::W(QStringLiteral("信息窗口"), QStringLiteral("所选的商品都没有库存，没有要印的标签。")));
}

TEST_F(Pdf, LocationLabelsOnePerLocationInLocationOrder)
{
    chooseLayout("location-a4");
    selectLocations(QStringLiteral("A"), QStringLiteral("B-01"));
    copies(2);
    // A-01-1 (two goods), A-01-2, A-02-1, B-01; SP00005 has none.
    const QString file = pdf(QStringLiteral("location-a4.pdf"));
    EXPECT_EQ(decodedCodes(file, current()), (QStringList{"A-01-1", "A-01-1", "A-01-2", "A-01-2", "A-02-1", "A-02-1", "B-01", "B-01"}));
    const QString text = pdfText(file);
    EXPECT_TRUE(text.contains(QStringLiteral("货位 A-02-1"))) << text.toStdString();
    // A location label is no product's: neither the part number nor the stock applies.
    EXPECT_FALSE(screen().findChild<QComboBox*>(QStringLiteral("barcodeField"))->isEnabled());
    EXPECT_FALSE(screen().findChild<QRadioButton*>(QStringLiteral("copiesByStock"))->isEnabled());

    chooseLayout("location-roll");
    copies(1);
    EXPECT_EQ(decodedCodes(pdf(QStringLiteral("location-roll.pdf")), current(), 300), (QStringList{"A-01-1", "A-01-2", "A-02-1", "B-01"}));
}

TEST_F(Pdf, TheCjkFontIsEmbedded)
{
    chooseLayout("label-a4");
    selectCodes(QStringLiteral("SP00001"), QStringLiteral("SP00001"));
    const QString fonts = run(QStringLiteral("pdffonts"), {pdf(QStringLiteral("fonts.pdf"))});
    // Embedded, with its text map: the labels read the same on a machine without the font.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("WenQuanYi\\S*\\s.*\\byes\\s+\\S+\\s+yes\\b")).match(fonts).hasMatch()) << fonts.toStdString();
}

} // namespace
