// The label screen as a user at the counter meets it: ranges typed in lower case or in full-width
// characters, locations that the stroke order counts as one, the last sheet, codes that cannot be
// barcodes.

#include "fixture.h"

#include "report/labelrows.h"
#include "widgets/grid.h"

#include <QAbstractItemModel>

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

} // namespace
