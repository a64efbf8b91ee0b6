/*
 * Makes up plausible Chinese text for a car-parts dealer's data: parts, firms, people, addresses
 * and numbers. Most functions draw from the caller's Random and keep no state, so a seed fixes the
 * results as long as the calls keep their order. Firm names instead follow from an index, which
 * keeps them distinct, and the short names are derived from the full ones. Reordering or resizing
 * a word list therefore changes the data a given seed produces.
 */
#include "bench/vocabulary.h"

#include <QStringList>

#include <array>
#include <numeric>

namespace bench {

// Only the addition changes the state; the shifts and multiplications scramble a copy of it. As
// the increment is odd, the state passes through all 64-bit values before it repeats, so any seed
// will do, zero included.
std::uint64_t Random::next()
{
    // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

namespace vocabulary {

namespace {

// The list's length is part of its type, so adding a word, with the size in the declaration raised
// to match, is enough for it to be drawn.
template <size_t N>
QString pick(Random& r, const std::array<const char16_t*, N>& list)
{
    return QString::fromUtf16(list[size_t(r.below(int(N)))]);
}

// Order matters to partShortName, which takes the first entry found in a name. A part whose name
// contains another's must come before it, as 发电机皮带 comes before 发电机; the other way round, the belt
// would be shortened to the generator.
const std::array<const char16_t*, 64> kParts = {
    u"刹车片", u"刹车盘", u"刹车蹄", u"刹车总泵", u"刹车分泵", u"机油滤清器", u"空气滤清器", u"汽油滤清器",
    u"空调滤清器", u"火花塞", u"点火线圈", u"高压线", u"正时皮带", u"发电机皮带", u"张紧轮", u"水泵",
    u"节温器", u"散热器", u"冷凝器", u"压缩机", u"减震器", u"减震弹簧", u"球头", u"转向拉杆",
    u"下摆臂", u"轮毂轴承", u"半轴", u"万向节", u"离合器片", u"离合器压盘", u"分离轴承", u"雨刮片",
    u"大灯总成", u"尾灯总成", u"转向灯", u"雾灯", u"喇叭", u"蓄电池", u"起动机", u"发电机",
    u"燃油泵", u"喷油嘴", u"节气门", u"氧传感器", u"水温传感器", u"排气管", u"三元催化器", u"消声器",
    u"水箱盖", u"电子扇", u"后视镜", u"门锁", u"玻璃升降器", u"密封条", u"保险杠", u"叶子板",
    u"发动机盖", u"气缸垫", u"活塞环", u"进气门", u"凸轮轴", u"曲轴油封", u"机油泵", u"方向机"};

// The empty entries are weights: three of the nine leave a part without a position.
const std::array<const char16_t*, 9> kPositions = {u"", u"", u"", u"前", u"后", u"左前", u"右前", u"左后", u"右后"};
const std::array<const char16_t*, 5> kGrades = {u"（原厂）", u"（副厂）", u"（加强型）", u"（进口）", u"（国产）"};

const std::array<const char16_t*, 36> kModels = {
    u"桑塔纳", u"桑塔纳2000", u"捷达", u"富康", u"夏利", u"奥迪A6", u"帕萨特", u"宝来", u"高尔夫",
    u"别克君威", u"别克凯越", u"雪佛兰赛欧", u"本田雅阁", u"本田飞度", u"丰田凯美瑞", u"丰田花冠",
    u"丰田威驰", u"福特福克斯", u"福特蒙迪欧", u"现代伊兰特", u"现代索纳塔", u"日产骐达", u"日产天籁",
    u"哈弗H6", u"长安之星", u"五菱之光", u"解放J6", u"东风天龙", u"依维柯", u"金杯海狮", u"奇瑞QQ",
    u"吉利帝豪", u"比亚迪F3", u"红旗H5", u"北京切诺基", u"江淮瑞风"};

const std::array<const char16_t*, 18> kOrigins = {
    u"上海", u"长春", u"广州", u"天津", u"武汉", u"重庆", u"十堰", u"柳州", u"芜湖",
    u"宁波", u"温州", u"瑞安", u"台州", u"丹阳", u"德国", u"日本", u"韩国", u"美国"};

const std::array<const char16_t*, 12> kUnits = {u"个", u"只", u"套", u"件", u"对", u"副", u"条", u"根", u"片", u"台", u"组", u"桶"};

// The area code is text because its leading zero belongs to it, and its length varies: 010 but
// 0311.
struct City {
    const char16_t* name;
    const char16_t* region;
    const char16_t* areaCode;
};

// Names are stored without 市, which firmName and address append and which cityNamed does not
// expect. The first entry also serves as the answer for an unknown city.
const std::array<City, 40> kCities = {{
    {u"北京", u"华北", u"010"}, {u"天津", u"华北", u"022"}, {u"石家庄", u"华北", u"0311"}, {u"太原", u"华北", u"0351"},
    {u"呼和浩特", u"华北", u"0471"}, {u"沈阳", u"东北", u"024"}, {u"大连", u"东北", u"0411"}, {u"长春", u"东北", u"0431"},
    {u"哈尔滨", u"东北", u"0451"}, {u"上海", u"华东", u"021"}, {u"南京", u"华东", u"025"}, {u"苏州", u"华东", u"0512"},
    {u"杭州", u"华东", u"0571"}, {u"宁波", u"华东", u"0574"}, {u"温州", u"华东", u"0577"}, {u"合肥", u"华东", u"0551"},
    {u"福州", u"华东", u"0591"}, {u"厦门", u"华东", u"0592"}, {u"南昌", u"华东", u"0791"}, {u"济南", u"华东", u"0531"},
    {u"青岛", u"华东", u"0532"}, {u"郑州", u"华中", u"0371"}, {u"武汉", u"华中", u"027"}, {u"十堰", u"华中", u"0719"},
    {u"长沙", u"华中", u"0731"}, {u"广州", u"华南", u"020"}, {u"深圳", u"华南", u"0755"}, {u"佛山", u"华南", u"0757"},
    {u"东莞", u"华南", u"0769"}, {u"南宁", u"华南", u"0771"}, {u"柳州", u"华南", u"0772"}, {u"海口", u"华南", u"0898"},
    {u"重庆", u"西南", u"023"}, {u"成都", u"西南", u"028"}, {u"贵阳", u"西南", u"0851"}, {u"昆明", u"西南", u"0871"},
    {u"西安", u"西北", u"029"}, {u"兰州", u"西北", u"0931"}, {u"西宁", u"西北", u"0971"}, {u"乌鲁木齐", u"西北", u"0991"},
}};

// No word here may be contained in an earlier or later one, or firmShortName could pick the wrong
// word out of a full name.
const std::array<const char16_t*, 50> kTradeWords = {
    u"恒通", u"永兴", u"鑫达", u"华盛", u"宏远", u"金桥", u"顺发", u"安达", u"瑞丰", u"联创",
    u"德隆", u"裕丰", u"东方", u"利民", u"广源", u"新世纪", u"中汽", u"通达", u"盛世", u"富强",
    u"长城", u"骏马", u"天宇", u"万达", u"合众", u"兴旺", u"海川", u"金鹏", u"龙腾", u"嘉禾",
    u"泰和", u"信诚", u"华通", u"宝隆", u"振华", u"鸿运", u"佳美", u"百利", u"正大", u"祥和",
    u"远航", u"天成", u"四通", u"铭泰", u"腾飞", u"凯旋", u"诚信", u"众和", u"广达", u"晨光"};

// Dealers and buyers have separate endings, so a supplier and a customer of the same index never
// share a name.
const std::array<const char16_t*, 6> kDealerKinds = {
    u"汽配有限公司", u"汽车配件有限公司", u"汽车零部件有限公司", u"汽配商行", u"汽配经营部", u"汽车用品有限公司"};
const std::array<const char16_t*, 6> kBuyerKinds = {
    u"汽车修理厂", u"汽车维修有限公司", u"汽车服务有限公司", u"运输有限公司", u"出租汽车公司", u"汽配门市部"};

const std::array<const char16_t*, 100> kSurnames = {
    u"王", u"李", u"张", u"刘", u"陈", u"杨", u"黄", u"赵", u"吴", u"周", u"徐", u"孙", u"马", u"朱", u"胡",
    u"郭", u"何", u"高", u"林", u"罗", u"郑", u"梁", u"谢", u"宋", u"唐", u"许", u"韩", u"冯", u"邓", u"曹",
    u"彭", u"曾", u"肖", u"田", u"董", u"袁", u"潘", u"于", u"蒋", u"蔡", u"余", u"杜", u"叶", u"程", u"苏",
    u"魏", u"吕", u"丁", u"任", u"沈", u"姚", u"卢", u"姜", u"崔", u"钟", u"谭", u"陆", u"汪", u"范", u"金",
    u"石", u"廖", u"贾", u"夏", u"韦", u"付", u"方", u"白", u"邹", u"孟", u"熊", u"秦", u"邱", u"江", u"尹",
    u"薛", u"闫", u"段", u"雷", u"侯", u"龙", u"史", u"陶", u"黎", u"贺", u"顾", u"毛", u"郝", u"龚", u"邵",
    u"万", u"钱", u"严", u"覃", u"武", u"戴", u"莫", u"孔", u"向", u"欧阳"};

const std::array<const char16_t*, 60> kGivenNames = {
    u"伟", u"芳", u"娜", u"敏", u"静", u"丽", u"强", u"磊", u"军", u"洋", u"勇", u"艳", u"杰", u"娟", u"涛",
    u"明", u"超", u"秀英", u"霞", u"平", u"刚", u"桂英", u"建华", u"建国", u"志强", u"海燕", u"晓东", u"红梅",
    u"国庆", u"春生", u"文斌", u"立新", u"玉兰", u"德福", u"永刚", u"小龙", u"宏伟", u"淑珍", u"丽华", u"爱民",
    u"金山", u"振宇", u"思远", u"雨欣", u"子涵", u"浩然", u"俊杰", u"佳怡", u"欣怡", u"鹏", u"斌", u"辉", u"鑫",
    u"宇", u"博", u"亮", u"琳", u"倩", u"婷", u"玲"};

const std::array<const char16_t*, 16> kRoads = {
    u"中山路", u"人民路", u"解放路", u"建设路", u"和平路", u"胜利路", u"长江路", u"黄河路",
    u"工业大道", u"汽配城", u"环城路", u"开发区大道", u"新华路", u"光明路", u"东风路", u"迎宾大道"};

const std::array<const char16_t*, 8> kBanks = {
    u"中国工商银行", u"中国农业银行", u"中国银行", u"中国建设银行", u"交通银行", u"招商银行", u"中国民生银行", u"兴业银行"};

const std::array<const char16_t*, 4> kCategories = {u"正式工", u"合同工", u"临时工", u"实习生"};
const std::array<const char16_t*, 10> kPosts = {
    u"经理", u"副经理", u"销售员", u"库管员", u"会计", u"出纳", u"采购员", u"司机", u"维修工", u"业务员"};

// The width is a minimum: num(7, 2) gives 07, while a number with more digits is kept whole.
// Callers therefore bound the value to fit.
QString num(int v, int width)
{
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

// Expects the bare name as city() returns it. An unknown name yields the first city rather than an
// error. The reference points into the static table and stays valid.
const City& cityNamed(const QString& name)
{
    for (auto& c : kCities)
        if (name == QString::fromUtf16(c.name))
            return c;
    return kCities[0];
}

} // namespace

QString partName(Random& r)
{
    QString name = pick(r, kPositions) + pick(r, kParts);
    if (r.chance(30))
        name += pick(r, kGrades);
    return name;
}

// Strips position and grade by looking for the part inside the name: 左前刹车片（原厂） gives 刹车片. A name
// with no listed part is cut to its first four characters.
QString partShortName(const QString& name)
{
    for (auto* p : kParts) {
        const QString part = QString::fromUtf16(p);
        if (name.contains(part))
            return part;
    }
    return name.left(4);
}

QString vehicleModel(Random& r) { return pick(r, kModels); }
QString origin(Random& r) { return pick(r, kOrigins); }
QString unit(Random& r) { return pick(r, kUnits); }

// Shelf letter A to H, two-digit row and level, such as C-07-4.
QString storageLocation(Random& r)
{
    return QStringLiteral("%1-%2-%3").arg(QChar(u'A' + r.below(8))).arg(num(r.between(1, 40), 2)).arg(r.between(1, 6));
}

// Chooses among four shapes so that searches meet different separators and lengths: 01234-56789,
// 1J0-123-456-A, 12345AB678 and 1234 567 890. Numeric groups are zero-padded, which keeps each
// shape's length fixed.
QString partNumber(Random& r)
{
    auto letter = [&] { return QChar(u'A' + r.below(26)); };
    switch (r.below(4)) {
    case 0: return num(r.below(100000), 5) + u'-' + num(r.below(100000), 5);
    case 1: return QStringLiteral("%1%2%3-%4-%5-%6")
                   .arg(r.below(10))
                   .arg(letter())
                   .arg(r.below(10))
                   .arg(num(r.below(1000), 3), num(r.below(1000), 3))
                   .arg(letter());
    case 2: return num(r.below(100000), 5) + letter() + letter() + num(r.below(1000), 3);
    default: return QStringLiteral("%1 %2 %3").arg(num(r.below(10000), 4), num(r.below(1000), 3), num(r.below(1000), 3));
    }
}

// Turns an index, which must not be negative, into a name of city, trade word and ending. There
// are 40 * 50 * 6 = 12000 combinations. Index 0 gives 北京市恒通汽配有限公司 for dealers. Index 1 lands on
// 7919: city 39, word 197 % 50 = 47 and ending 197 / 50 = 3, which is 乌鲁木齐市众和汽配商行.
QString firmName(int index, bool dealers)
{
    const int c = int(kCities.size()), w = int(kTradeWords.size()), k = int(dealers ? kDealerKinds.size() : kBuyerKinds.size());
    const int total = c * w * k;
    // A multiplier coprime to the number of combinations walks them all without repeats, so the
    // first names are not all in one city.
    int step = 7919;
    // 7919 is already coprime to 12000, so the loop does nothing until the lists change size.
    // Steps of 2 keep the multiplier odd, as an even total requires.
    while (std::gcd(step, total) != 1)
        step += 2;
    // The product is taken in 64 bits so that longer lists cannot overflow it. The city is the
    // fastest-changing digit of j, then the word, then the ending.
    const int j = int((long long)(index % total) * step % total);
    const City& city = kCities[size_t(j % c)];
    QString name = QString::fromUtf16(city.name) + u'市' + QString::fromUtf16(kTradeWords[size_t(j / c % w)])
                   + QString::fromUtf16(dealers ? kDealerKinds[size_t(j / c / w)] : kBuyerKinds[size_t(j / c / w)]);
    // Past the last combination the names start over, so a branch number tells them apart: index
    // 12000 repeats the name of index 0 with 第2分公司 added.
    if (index >= total)
        name += QStringLiteral("第%1分公司").arg(index / total + 1);
    return name;
}

// Keeps the trade word and adds a trade: 北京市恒通汽配有限公司 becomes 恒通汽配, and 北京市恒通汽车修理厂 becomes 恒通汽修.
// City and ending are lost, so many firms share a short name and it cannot serve as a key. A name
// without a known word is cut to four characters.
QString firmShortName(const QString& fullName)
{
    for (auto* t : kTradeWords) {
        const QString word = QString::fromUtf16(t);
        if (fullName.contains(word))
            return word + (fullName.contains(QStringLiteral("汽配")) || fullName.contains(QStringLiteral("汽车配件"))
                               ? QStringLiteral("汽配")
                               : QStringLiteral("汽修"));
    }
    return fullName.left(4);
}

QString personName(Random& r) { return pick(r, kSurnames) + pick(r, kGivenNames); }
QString sex(Random& r) { return r.chance(70) ? QStringLiteral("男") : QStringLiteral("女"); }
QString city(Random& r) { return QString::fromUtf16(kCities[size_t(r.below(int(kCities.size())))].name); }

QString address(Random& r, const QString& city)
{
    return city + u'市' + pick(r, kRoads) + QString::number(r.between(1, 999)) + u'号';
}

// Takes the bare city name; an unknown one gets the region of the first city.
QString region(const QString& city) { return QString::fromUtf16(cityNamed(city).region); }
QString postcode(Random& r) { return num(r.between(100000, 860000), 6); }

// Draws a city of its own for the area code, so the code need not match the address generated
// beside it.
QString phone(Random& r)
{
    return QString::fromUtf16(kCities[size_t(r.below(int(kCities.size())))].areaCode) + u'-' + num(r.between(20000000, 89999999), 8);
}

// Eleven digits in all: the 1, two for the prefix and eight padded ones.
QString mobile(Random& r) { return QStringLiteral("1%1%2").arg(r.between(30, 89)).arg(num(r.below(100000000), 8)); }

QString bank(Random& r, const QString& city)
{
    return pick(r, kBanks) + city + QStringLiteral("分行");
}

// Returned as text because the first digit may be 0 and n may exceed what an integer holds; n = 0
// gives an empty string.
QString digits(Random& r, int n)
{
    QString s;
    s.reserve(n);
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + r.below(10));
    return s;
}

QString employeeCategory(Random& r) { return pick(r, kCategories); }
QString post(Random& r) { return pick(r, kPosts); }

} // namespace vocabulary
} // namespace bench
