/*
 * Fills a store with the data of a small shop in two stages. The first writes goods, customers,
 * suppliers and staff as rows whose codes are counted from their place in the arrays, and sets the
 * company's details. The second builds tickets whose lines name goods by those same numbers, looks
 * each one up for its description and price, stages the lines and saves the ticket. So the master
 * data must be in the store before any ticket is made, and the order of the goods array is part of
 * what the tickets mean.
 */
#include "samples.h"

#include "database/store.h"
#include "database/ticket.h"

#include <QString>

#include <utility>
#include <vector>

namespace samples {

namespace {

using V = std::vector<std::pair<std::string_view, db::Value>>;

// Serves for prices and for quantities. The text has to be a number that Fixed2::parse accepts,
// because the result is used without a check; the callers pass literals from the arrays here.
db::Fixed2 money(const char* s) { return *db::Fixed2::parse(QString::fromLatin1(s)); }

} // namespace

void fillMasterData(db::Store& s)
{
    // The rows below are matched to these fields by position alone. As every field is text, two
    // swapped values still compile and end up in each other's columns.
    struct Part {
        const char *part, *name, *shortName, *model, *unit, *origin, *place, *in, *whole, *retail, *note, *supply;
    };
    const Part parts[] = {
        {"1K0 698 151", "前刹车片", "前片", "宝来1.6", "套", "长春", "A-01-03", "85.00", "110.00", "135.00", "陶瓷配方，低噪音", "一汽大众配件中心"},
        {"1K0 698 451", "后刹车片", "后片", "宝来1.6", "套", "长春", "A-01-04", "72.00", "95.00", "118.00", "", "一汽大众配件中心"},
        {"06A 115 561B", "机油滤清器", "机滤", "捷达", "个", "上海", "B-02-11", "12.50", "18.00", "25.00", "原厂件", "上海马勒"},
        {"1J0 129 620", "空气滤清器", "空滤", "捷达", "个", "上海", "B-02-12", "16.00", "22.00", "30.00", "", "上海马勒"},
        {"N 101 905 03", "火花塞", "火花塞", "桑塔纳2000", "支", "德国", "C-03-01", "18.00", "26.00", "35.00", "铂金", "博世汽车部件"},
        {"3B0 413 031", "前减震器", "前减震", "帕萨特B5", "支", "天津", "D-01-07", "210.00", "265.00", "320.00", "", "天津减震器厂"},
        {"1GD 941 015", "左前大灯总成", "左大灯", "高尔夫4", "只", "长春", "E-05-02", "480.00", "560.00", "650.00", "含灯泡", "长春海拉"},
        {"6Q0 121 253", "水箱", "水箱", "波罗", "个", "广州", "F-01-01", "360.00", "420.00", "498.00", "铝制", "广州法雷奥"},
        {"1J0 615 301", "前刹车盘", "刹车盘", "宝来1.8T", "片", "长春", "A-02-01", "150.00", "185.00", "220.00", "", "一汽大众配件中心"},
        {"028 903 137", "发电机皮带", "皮带", "桑塔纳", "条", "宁波", "C-01-09", "35.00", "48.00", "60.00", "", "宁波丰茂"},
        {"357 407 365", "下摆臂", "摆臂", "帕萨特B5", "个", "上海", "D-02-03", "165.00", "198.00", "240.00", "", "上海萨克斯"},
        {"1H0 959 455", "散热风扇", "风扇", "捷达", "个", "重庆", "F-02-05", "230.00", "275.00", "330.00", "双速", "重庆博世"},
    };
    // Numbers the goods from 1, padded to five digits: the third row becomes SP00003. The lines in
    // saveTickets refer to these numbers, so new goods belong at the end of the array.
    int n = 0;
    for (const Part& p : parts) {
        ++n;
        // The literals hold Chinese text in UTF-8, which fromLatin1 would turn into one wrong
        // character per byte.
        auto t = [](const char* c) { return QString::fromUtf8(c); };
        s.insertNamed(db::tables::spinfo,
                      V{{"产品编号", QStringLiteral("SP%1").arg(n, 5, 10, QLatin1Char('0'))}, {"零件号", t(p.part)},
                        {"产品名称", t(p.name)}, {"简称", t(p.shortName)}, {"车型", t(p.model)}, {"单位", t(p.unit)},
                        {"产地", t(p.origin)}, {"货位", t(p.place)}, {"进价", money(p.in)}, {"批发价", money(p.whole)},
                        {"零售价", money(p.retail)}, {"商品说明", t(p.note)}, {"供货信息", t(p.supply)}});
    }

    // One shape for customers and suppliers: their tables differ here in the names of two columns,
    // the code and the full name, which putPartner takes as arguments.
    struct Partner {
        const char *full, *shortName, *address, *region, *post, *phone, *fax, *contact, *contactPhone, *bank, *account, *tax, *mail;
    };
    const Partner customers[] = {
        {"北京顺达汽车维修有限公司", "顺达汽修", "北京市丰台区南四环西路128号", "华北", "100070", "010-63701234", "010-63701235", "刘建国", "13901234567", "工商银行丰台支行", "0200 0045 0902 1234 567", "110106801234567", "shunda@163.com"},
        {"天津港城汽配商行", "港城汽配", "天津市河西区友谊路35号", "华北", "300061", "022-23456789", "022-23456780", "王海", "13602034567", "建设银行河西支行", "1205 0163 5400 0001 234", "120103712345678", "gcqp@sina.com"},
        {"石家庄众诚汽车服务中心", "众诚汽服", "石家庄市裕华区槐安东路66号", "华北", "050021", "0311-85671234", "", "赵丽", "13833112345", "农业银行裕华支行", "5001 0104 0001 234", "130108601234567", ""},
        {"济南鲁通汽修厂", "鲁通汽修", "济南市天桥区北园大街500号", "华东", "250033", "0531-85901234", "0531-85901235", "孙强", "13505311234", "交通银行天桥支行", "3716 1000 0018 0001 2345", "370105701234567", "lutong@126.com"},
    };
    const Partner suppliers[] = {
        {"一汽大众配件中心", "一汽配件", "长春市绿园区东风大街8号", "东北", "130011", "0431-85991234", "0431-85991235", "陈明", "13804311234", "中国银行长春分行", "1586 0123 4567", "220106123456789", "parts@faw-vw.com"},
        {"上海马勒滤清器有限公司", "上海马勒", "上海市嘉定区安亭镇墨玉路185号", "华东", "201805", "021-69571234", "021-69571235", "周伟", "13916001234", "招商银行嘉定支行", "2159 0123 4510 001", "310114607654321", "sales@mahle.cn"},
        {"博世汽车部件（长沙）有限公司", "博世长沙", "长沙市经济技术开发区东三路", "华中", "410100", "0731-84021234", "", "李静", "13787001234", "工商银行星沙支行", "1901 0112 0900 1234", "430121712345678", ""},
    };
    // The code is the prefix and the place in the list counted from 1, so the first customer gets
    // KH00001 and the first supplier GYS00001.
    auto putPartner = [&](std::string_view table, std::string_view code, std::string_view fullField, const QString& prefix,
                          const Partner* list, int count) {
        for (int i = 0; i < count; ++i) {
            const Partner& p = list[i];
            auto t = [](const char* c) { return QString::fromUtf8(c); };
            s.insertNamed(table, V{{code, prefix + QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0'))},
                                   {fullField, t(p.full)}, {"简称", t(p.shortName)}, {"地址", t(p.address)},
                                   {"所属地区", t(p.region)}, {"邮政编码", t(p.post)}, {"电话", t(p.phone)},
                                   {"传真", t(p.fax)}, {"联系人", t(p.contact)}, {"联系人电话", t(p.contactPhone)},
                                   {"开户银行", t(p.bank)}, {"银行帐号", t(p.account)}, {"纳税人登记", t(p.tax)},
                                   {"邮箱网址", t(p.mail)}});
        }
    };
    // The arrays reach putPartner as bare pointers, so the counts are given by hand and must match
    // the arrays: too low leaves rows out, too high reads past the end.
    putPartner(db::tables::kh, "客户编号", "客户全称", QStringLiteral("KH"), customers, 4);
    putPartner(db::tables::gys, "供应商编号", "供应商全称", QStringLiteral("GYS"), suppliers, 3);

    struct Staff {
        const char *name, *sex, *kind, *post;
        QDate hired;
        const char *salary, *remarks;
    };
    const Staff staff[] = {
        {"张伟", "男", "正式", "仓库主管", QDate(2012, 3, 1), "4800.00", "负责入库验收和盘点。\n持叉车证。"},
        {"李娜", "女", "正式", "会计", QDate(2014, 7, 15), "4500.00", ""},
        {"王强", "男", "合同", "销售员", QDate(2019, 11, 4), "3600.00", "负责华北片区客户"},
        {"赵敏", "女", "临时", "开票员", QDate(2023, 2, 20), "2800.00", ""},
    };
    int k = 0;
    for (const Staff& e : staff) {
        ++k;
        auto t = [](const char* c) { return QString::fromUtf8(c); };
        s.insertNamed(db::tables::yginfo, V{{"员工编号", QStringLiteral("YG%1").arg(k, 5, 10, QLatin1Char('0'))},
                                            {"员工姓名", t(e.name)}, {"员工性别", t(e.sex)}, {"员工类别", t(e.kind)},
                                            {"职务", t(e.post)}, {"聘用日期", e.hired}, {"薪金", money(e.salary)},
                                            {"备注", t(e.remarks)}});
    }

    const std::pair<std::string_view, const char*> company[] = {
        {"单位名称", "顺达汽车配件经营部"}, {"电话", "010-63825566"}, {"传真", "010-63825567"},
        {"地址", "北京市丰台区南三环西路88号汽配城A区112号"}, {"电子邮件", "shunda-parts@163.com"},
        {"网址", "www.shunda-parts.cn"}, {"邮政编码", "100068"}, {"财务主管", "李娜"}};
    std::vector<db::Store::Assignment> set;
    // An assignment holds a function from the row to its new value. The row is ignored here, as
    // the value is fixed, and the text is captured by value because the function runs in the
    // update below, when this turn's variable is gone.
    for (auto [f, v] : company) {
        const QString text = QString::fromUtf8(v);
        set.push_back({f, [text](const db::Row&) { return db::Value(text); }});
    }
    // An update, not an insert: the details are set on what bdwdy already holds.
    s.update(db::tables::bdwdy, db::Condition(), set);
}

void saveTickets(db::Store& store, const QDate& today)
{
    struct Line {
        int product; // SP0000n
        const char* quantity;
    };
    // partner picks the supplier or customer and also the way of settlement, and handler picks the
    // employee, each as an index from 0 into the arrays of the save lambda below.
    struct Ticket {
        int daysBefore;
        int partner;
        int handler;
        std::vector<Line> lines;
    };
    // The quantities have to cover what the other tickets take out. Of SP00001, for example, 40
    // come in, 4 are sold and 4 go back to the supplier.
    const Ticket stockIn[] = {
        {7, 0, 0, {{1, "40"}, {2, "30"}, {9, "20"}}},
        {6, 1, 0, {{3, "100"}, {4, "60"}}},
        {5, 2, 2, {{5, "80"}, {10, "25"}, {11, "12"}}},
        {4, 0, 0, {{6, "16"}, {7, "6"}, {8, "5"}, {12, "8"}}},
        {3, 1, 1, {{3, "50"}, {4, "40"}}},
    };
    // Used for three kinds of movement: the stock-out takes all four tickets, the sales return the
    // last two and the purchase return the first two.
    const Ticket others[] = {
        {4, 0, 2, {{1, "4"}, {3, "10"}}},
        {3, 1, 2, {{5, "8"}, {4, "6"}, {2, "2"}}},
        {2, 2, 3, {{9, "2"}}},
        {1, 3, 2, {{6, "2"}, {11, "1"}}},
    };
    // Lines are staged under this owner and the ticket is saved under it, so both calls must be
    // given the same one.
    const db::ticket::Owner owner(store);
    auto save = [&](db::Movement m, const Ticket* tickets, size_t count) {
        const db::ticket::Kind& k = db::ticket::Kind::of(m);
        // Stock-in and purchase return deal with a supplier, the other two kinds with a customer.
        // Both name lists have four entries, so an index from 0 to 3 is valid for either.
        const bool fromSupplier = m == db::Movement::StockIn || m == db::Movement::PurchaseReturn;
        const char* partners[] = {"一汽大众配件中心", "上海马勒滤清器有限公司", "博世汽车部件（长沙）有限公司", "一汽大众配件中心"};
        const char* customers[] = {"北京顺达汽车维修有限公司", "天津港城汽配商行", "石家庄众诚汽车服务中心", "济南鲁通汽修厂"};
        const char* staff[] = {"张伟", "李娜", "王强", "赵敏"};
        const char* settlement[] = {"现金", "支票", "转账", "赊账"};
        for (size_t t = 0; t < count; ++t) {
            const Ticket& ticket = tickets[t];
            const QDate date = today.addDays(-ticket.daysBefore);
            // Drawn once for each ticket, before its lines, so that they share one number. The
            // date counts back from today: with 18 March 2024 and 7 days it is 11 March.
            const QString number = db::ticket::draw(store, k, date)->number;
            for (const Line& l : ticket.lines) {
                const QString code = QStringLiteral("SP%1").arg(l.product, 5, 10, QLatin1Char('0'));
                // Needs the goods of fillMasterData: the row found is used without a check.
                const db::Row p = *store.findFirst(db::tables::spinfo, db::Condition::exact("产品编号", code));
                db::Row r(db::schema::table(k.stagingTable));
                r.set(k.numberField, number);
                for (auto f : {"产品编号", "零件号", "产品名称", "车型", "产地", "货位", "单位"})
                    r.set(f, p.text(f));
                // The price is the catalogue's purchase price for every kind of movement, stored
                // in the column that priceField names for it. 40 of SP00001 at 85.00 give an
                // amount of 3400.00.
                const db::Fixed2 qty = money(l.quantity);
                const db::Fixed2 price = p.number("进价");
                r.set("数量", qty);
                r.set(db::priceField(m), price);
                if (m == db::Movement::StockIn) {
                    r.set("批发价", p.number("批发价"));
                    r.set("零售价", p.number("零售价"));
                }
                r.set("金额", qty.times(price));
                r.set(k.partnerField, QString::fromUtf8(fromSupplier ? partners[ticket.partner] : customers[ticket.partner]));
                r.set(k.dateField, date);
                r.set("操作员", QStringLiteral("张明"));
                r.set("经手人", QString::fromUtf8(staff[ticket.handler]));
                r.set("结算方式", QString::fromUtf8(settlement[ticket.partner]));
                db::ticket::stage(store, k, owner, r);
            }
            // Comes after the last line is staged. Any question the save asks is answered yes, so
            // it never waits for a user.
            db::ticket::save(store, k, owner, [](const db::ticket::Ask&) { return true; });
        }
    };
    // Stock-in comes first because stock-out and purchase return take goods from the stock it
    // creates.
    save(db::Movement::StockIn, stockIn, std::size(stockIn));
    save(db::Movement::StockOut, others, std::size(others));
    save(db::Movement::SalesReturn, others + 2, 2);
    save(db::Movement::PurchaseReturn, others, 2);
}

} // namespace samples
