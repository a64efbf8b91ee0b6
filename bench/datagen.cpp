/*
 * Builds a data directory of invented trading records from row counts and a seed, and keeps
 * finished ones in a cache. generate() creates the store, then passes one Random and one Loader
 * through the write functions, so the order of the calls decides what is drawn. Products, partners
 * and employees come first because ticket lines copy their text. The four registers add their
 * quantities to a shared stock vector, which writeStock() turns into stock rows at the end.
 * cachedData() wraps this: it looks for a directory named after its inputs and, if there is none,
 * generates under a temporary name and renames the result.
 */
#include "bench/datagen.h"

#include "bench/vocabulary.h"
#include "database/datadir.h"
#include "database/password.h"
#include "database/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bench {

namespace {

// Bumped whenever the generator writes different rows, or files of another make, for the same
// sizes and seed, so that cached data directories made by an older generator are not taken for
// current ones.
constexpr int kGeneratorVersion = 4;

// Rows per transaction: large enough that commits cost nothing, small enough that the WAL stays
// a modest file.
constexpr int kRowsPerCommit = 50000;

using db::Fixed2;
namespace voc = vocabulary;

// Kept in memory after its row is written, because ticket lines and stock rows repeat these
// values. A product's index in the vector is also its index in the stock totals.
struct Product {
    QString code, partNumber, name, shortName, unit, model, origin, location;
    Fixed2 cost, wholesale, retail;
};

struct Partner {
    QString fullName;
};

// Commits every kRowsPerCommit inserts, so that the whole load is a few hundred transactions.
class Loader {
public:
    // Keeps only a reference, so the store must outlive the loader. The caller must end with
    // commit(), since insert() commits full batches only.
    explicit Loader(db::Store& s) : store_(s) {}
    ~Loader() = default;
    void insert(const db::Row& r)
    {
        // The transaction is opened by the first row that needs it, so none is left open between
        // batches and a commit() without rows does nothing.
        if (!tx_)
            tx_ = std::make_unique<db::Transaction>(store_);
        store_.insert(r);
        // With 120,000 rows this commits twice, after 50,000 and 100,000, and leaves 20,000 for
        // the final commit().
        if (++pending_ >= kRowsPerCommit)
            commit();
    }
    void commit()
    {
        if (tx_)
            tx_->commit();
        // Dropping the finished transaction is what makes the next insert() open a new one.
        tx_.reset();
        pending_ = 0;
    }

private:
    db::Store& store_;
    std::unique_ptr<db::Transaction> tx_;
    int pending_ = 0;
};

// Builds the amount in whole cents, so no binary fraction is involved: 12 yuan and 35 cents become
// 1235, that is 12.35.
Fixed2 price(Random& r, int loYuan, int hiYuan)
{
    // Whole yuan mostly, now and then with jiao and fen.
    const int yuan = r.between(loYuan, hiYuan);
    const int cents = r.chance(60) ? 0 : r.below(100);
    return Fixed2::fromCents(yuan * 100LL + cents);
}

// Fills the products without storing them. The draws are made in the order of these lines, so
// moving one changes the products a seed gives, and kGeneratorVersion must then go up.
std::vector<Product> makeProducts(Random& r, int n)
{
    std::vector<Product> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        Product p;
        // Codes run from SP00001 on; past SP99999 the rule "greatest plus one" gives six digits.
        p.code = QStringLiteral("SP%1").arg(i + 1, 5, 10, QLatin1Char('0'));
        p.partNumber = voc::partNumber(r);
        p.name = voc::partName(r);
        p.shortName = voc::partShortName(p.name);
        p.unit = voc::unit(r);
        p.model = voc::vehicleModel(r);
        p.origin = voc::origin(r);
        p.location = voc::storageLocation(r);
        p.cost = price(r, 3, 2400);
        // Integer arithmetic in cents, with the fraction cut off: a cost of 1235 at 115 percent
        // gives 1420, and that at 120 percent gives a retail price of 1704. Each price builds on
        // the one before, which keeps cost, wholesale and retail in rising order.
        p.wholesale = Fixed2::fromCents(p.cost.cents() * r.between(110, 130) / 100);
        p.retail = Fixed2::fromCents(p.wholesale.cents() * r.between(110, 140) / 100);
        out.push_back(std::move(p));
    }
    return out;
}

void writeProducts(Loader& load, Random& r, const std::vector<Product>& products)
{
    const db::TableDef& t = db::schema::table(db::tables::spinfo);
    for (const Product& p : products) {
        db::Row row(t);
        row.set("产品编号", p.code);
        row.set("零件号", p.partNumber);
        row.set("产品名称", p.name);
        row.set("简称", p.shortName);
        row.set("单位", p.unit);
        row.set("车型", p.model);
        row.set("产地", p.origin);
        row.set("货位", p.location);
        row.set("进价", p.cost);
        row.set("批发价", p.wholesale);
        row.set("零售价", p.retail);
        row.set("商品说明", QStringLiteral("适用于%1，%2产").arg(p.model, p.origin));
        if (r.chance(40))
            row.set("供货信息", QStringLiteral("常备货，订货周期%1天").arg(r.between(2, 30)));
        load.insert(row);
    }
}

// Serves both partner tables, which differ here in their code and name fields and the code prefix.
// Returns the full names in row order, for the tickets to pick from.
std::vector<Partner> writePartners(Loader& load, Random& r, std::string_view table, int n, bool suppliers)
{
    const db::TableDef& t = db::schema::table(table);
    const char* codeField = suppliers ? "供应商编号" : "客户编号";
    const char* nameField = suppliers ? "供应商全称" : "客户全称";
    const QString prefix = suppliers ? QStringLiteral("GYS") : QStringLiteral("KH");
    std::vector<Partner> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // The name follows from the row's index and takes nothing from the random sequence, unlike
        // the address and telephone below.
        const QString full = voc::firmName(i, suppliers);
        // The city is the text before the first 市. Without that character indexOf() gives -1, and
        // left(-1) returns the whole name.
        const QString city = full.left(full.indexOf(u'市'));
        db::Row row(t);
        row.set(codeField, prefix + QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0')));
        row.set(nameField, full);
        row.set("简称", voc::firmShortName(full));
        row.set("地址", voc::address(r, city));
        row.set("所属地区", voc::region(city));
        row.set("邮政编码", voc::postcode(r));
        row.set("电话", voc::phone(r));
        if (r.chance(50))
            row.set("传真", voc::phone(r));
        row.set("联系人", voc::personName(r));
        row.set("联系人电话", voc::mobile(r));
        row.set("开户银行", voc::bank(r, city));
        row.set("银行帐号", voc::digits(r, 19));
        row.set("纳税人登记", QStringLiteral("91") + voc::digits(r, 16));
        if (r.chance(30))
            row.set("邮箱网址", QStringLiteral("sales%1@163.com").arg(i + 1));
        load.insert(row);
        out.push_back({full});
    }
    return out;
}

std::vector<QString> writeEmployees(Loader& load, Random& r, int n)
{
    const db::TableDef& t = db::schema::table(db::tables::yginfo);
    std::vector<QString> names;
    names.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        db::Row row(t);
        const QString name = voc::personName(r);
        row.set("员工编号", QStringLiteral("YG%1").arg(i + 1, 5, 10, QLatin1Char('0')));
        row.set("员工姓名", name);
        row.set("员工性别", voc::sex(r));
        row.set("员工类别", voc::employeeCategory(r));
        row.set("职务", voc::post(r));
        // One of 9,125 days from 2000-01-01 on, so the latest possible date is 2024-12-24.
        row.set("聘用日期", QDate(2000, 1, 1).addDays(r.below(25 * 365)));
        row.set("薪金", Fixed2::fromUnits(r.between(30, 120) * 100));
        if (r.chance(20))
            row.set("备注", QStringLiteral("联系电话：%1").arg(voc::mobile(r)));
        load.insert(row);
        names.push_back(name);
    }
    return names;
}

// One register of ticket lines, in ticket order: one to eight lines a ticket, dates rising
// evenly over the ten years, one running sequence for the whole register.
struct Register {
    std::string_view table;
    // The three field names differ between the registers; the other columns have the same names in
    // each.
    const char* numberField;
    const char* dateField;
    const char* partnerField;
    QString letters;
    // Decides the price column, which price is used, and whether a line raises or lowers the
    // stock.
    db::Movement movement;
    // Bounds of a line's quantity, in whole units.
    int minQty, maxQty;
};

// Writes exactly `lines` lines, not tickets. movingProducts must lie between 1 and the number of
// products, and `stock` needs an entry for each of those products; operators and settlements must
// not be empty, while partners and employees may be, which leaves the name blank.
void writeRegister(Loader& load, Random& r, const Register& reg, int lines, const std::vector<Product>& products,
                   int movingProducts, const std::vector<Partner>& partners, const std::vector<QString>& operators,
                   const std::vector<QString>& employees, const QStringList& settlements, std::vector<std::int64_t>& stock)
{
    const db::TableDef& t = db::schema::table(reg.table);
    const QDate first = firstTicketDate();
    // Both end days count, which makes 3,653 days.
    const qint64 days = first.daysTo(lastTicketDate()) + 1;
    // `in` selects prices and columns, while `sign` is about the stock. They are kept apart
    // because addsStock() decides the direction for the returns too.
    const bool in = reg.movement == db::Movement::StockIn;
    const int sign = db::addsStock(reg.movement) ? 1 : -1;
    int sequence = 0;
    int line = 0;
    while (line < lines) {
        // After 9999 the sequence starts again at 0001; the date in front keeps numbers distinct.
        sequence = sequence % 9999 + 1;
        const QDate day = first.addDays(qint64(line) * days / std::max(lines, 1));
        const QString number = ticketNumber(day, reg.letters, sequence);
        const QString partner = partners.empty() ? QString() : partners[size_t(r.below(int(partners.size())))].fullName;
        const QString op = operators[size_t(r.below(int(operators.size())))];
        const QString handler = employees.empty() ? QString() : employees[size_t(r.below(int(employees.size())))];
        const QString settlement = settlements[r.below(int(settlements.size()))];
        // The last ticket is cut to what is left: with 3 lines to go, a draw of 7 gives 3.
        const int n = std::min(r.between(1, 8), lines - line);
        // `line` advances together with `k`, so it counts lines across tickets. Number, day,
        // partner, operator, handler and settlement were chosen once above and are the same on all
        // lines of the ticket.
        for (int k = 0; k < n; ++k, ++line) {
            const int pi = r.below(movingProducts);
            const Product& p = products[size_t(pi)];
            const Fixed2 qty = Fixed2::fromUnits(r.between(reg.minQty, reg.maxQty));
            const Fixed2 unitPrice = in ? p.cost : (r.chance(50) ? p.wholesale : p.retail);
            db::Row row(t);
            row.set(reg.numberField, number);
            row.set("产品编号", p.code);
            row.set("零件号", p.partNumber);
            row.set("产品名称", p.name);
            row.set("车型", p.model);
            row.set("产地", p.origin);
            row.set("货位", p.location);
            row.set("单位", p.unit);
            row.set("数量", qty);
            row.set(db::priceField(reg.movement), unitPrice);
            if (in) {
                row.set("批发价", p.wholesale);
                row.set("零售价", p.retail);
            }
            row.set("金额", qty.times(unitPrice));
            row.set(reg.partnerField, partner);
            row.set(reg.dateField, day);
            row.set("操作员", op);
            row.set("经手人", handler);
            row.set("结算方式", settlement);
            load.insert(row);
            // Totals are kept in hundredths of a unit, as Fixed2 counts: 12 units going out
            // subtract 1200. writeStock() reads them back with fromCents().
            stock[size_t(pi)] += sign * qty.cents();
        }
    }
}

// Entry i of `stock` belongs to product i, so `rows` must not exceed the length of either vector.
// Must run after all registers, when the totals are final.
void writeStock(Loader& load, const std::vector<Product>& products, int rows, const std::vector<std::int64_t>& stock)
{
    const db::TableDef& t = db::schema::table(db::tables::kc);
    for (int i = 0; i < rows; ++i) {
        const Product& p = products[size_t(i)];
        db::Row row(t);
        row.set("产品编号", p.code);
        row.set("零件号", p.partNumber);
        row.set("产品名称", p.name);
        row.set("车型", p.model);
        row.set("产地", p.origin);
        row.set("货位", p.location);
        row.set("单位", p.unit);
        const Fixed2 qty = Fixed2::fromCents(stock[size_t(i)]);
        row.set("库存数量", qty);
        row.set("进价", p.cost);
        row.set("库存金额", qty.times(p.cost));
        load.insert(row);
    }
}

} // namespace

Sizes Sizes::scaled(double f) const
{
    // Rounds first, then raises to the minimum: 10,000 customers at 0.00001 come to 0.1, round to
    // 0 and become 1. Registers may end up empty, but generate() needs at least one product for
    // its clamp of the moving products.
    auto s = [f](int n, int least) { return std::max(least, int(std::lround(n * f))); };
    Sizes out;
    out.products = s(products, 1);
    out.stockInLines = s(stockInLines, 0);
    out.stockOutLines = s(stockOutLines, 0);
    out.returnLines = s(returnLines, 0);
    out.stockRows = std::min(out.products, s(stockRows, 1));
    out.customers = s(customers, 1);
    out.suppliers = s(suppliers, 1);
    out.employees = s(employees, 1);
    return out;
}

// Becomes part of the cached directory's name. A count added to Sizes must be added here as well,
// or different data sets would share one directory.
QString Sizes::key() const
{
    return QStringLiteral("p%1-i%2-o%3-r%4-k%5-c%6-s%7-e%8")
        .arg(products)
        .arg(stockInLines)
        .arg(stockOutLines)
        .arg(returnLines)
        .arg(stockRows)
        .arg(customers)
        .arg(suppliers)
        .arg(employees);
}

QDate firstTicketDate() { return QDate(2015, 1, 1); }
QDate lastTicketDate() { return QDate(2024, 12, 31); }

// The padding is a minimum width, so a sequence above 9999 would lengthen the number;
// writeRegister() stays within it.
QString ticketNumber(const QDate& day, const QString& letters, int sequence)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + letters + QStringLiteral("%1").arg(sequence, 4, 10, QLatin1Char('0'));
}

void generate(const QString& dataDir, const Sizes& sizes, unsigned seed)
{
    // Hashing the operators' passwords at full cost would be most of a small data set's time.
    db::password::setCost(db::password::Cost::Minimal);
    // The password cost is lowered before this call because the first operator's password is
    // already handed over here.
    db::Store::create(dataDir, {QString::fromUtf8(kOperatorNumber), QString::fromUtf8(kOperatorName),
                                QString::fromUtf8(kOperatorPassword)});
    auto store = db::Store::open(dataDir);
    // The single source of chance for the whole run. An added, removed or moved draw shifts all
    // later ones.
    Random r(seed);
    Loader load(*store);

    // A few more operators, so that tickets name different people.
    std::vector<QString> operators{QString::fromUtf8(kOperatorName)};
    // Starts at 2 because 0001 is the operator given to create(). These rows bypass the loader,
    // which has no transaction open yet.
    for (int i = 2; i <= 6; ++i) {
        const QString name = voc::personName(r);
        store->insertNamed(db::tables::purview, {{"操作员编号", QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'))},
                                                 {"操作员姓名", name},
                                                 {"密码", db::password::hash(QStringLiteral("bench%1").arg(i))},
                                                 {"权限级别", QStringLiteral("3")},
                                                 {"出库登记", true},
                                                 {"入库登记", true},
                                                 {"出库退货", true},
                                                 {"入库退货", true}});
        operators.push_back(name);
    }

    const std::vector<Product> products = makeProducts(r, sizes.products);
    writeProducts(load, r, products);
    const std::vector<Partner> customers = writePartners(load, r, db::tables::kh, sizes.customers, false);
    const std::vector<Partner> suppliers = writePartners(load, r, db::tables::gys, sizes.suppliers, true);
    const std::vector<QString> employees = writeEmployees(load, r, sizes.employees);
    const QStringList settlements = db::datadir::defaultSettlementMethods();

    // Lines name only the products that have a stock row: the others have never moved.
    const int moving = std::clamp(sizes.stockRows, 1, sizes.products);
    // One running total per product, carried through all four registers.
    std::vector<std::int64_t> stock(size_t(sizes.products), 0);
    const Register registers[] = {
        {db::tables::rkdj, "入库票号", "入库日期", "供应商全称", QStringLiteral("rkd"), db::Movement::StockIn, 5, 60},
        {db::tables::ckdj, "出库票号", "出库日期", "客户全称", QStringLiteral("ckd"), db::Movement::StockOut, 1, 12},
        {db::tables::ckth, "退货票号", "退货日期", "客户全称", QStringLiteral("cktd"), db::Movement::SalesReturn, 1, 3},
        {db::tables::rkth, "退货票号", "退货日期", "客户全称", QStringLiteral("rktd"), db::Movement::PurchaseReturn, 1, 3},
    };
    // Runs parallel to `registers`. A further register needs an entry in both arrays, a higher
    // loop bound and a decision in the supplier test below.
    const int lines[] = {sizes.stockInLines, sizes.stockOutLines, sizes.returnLines, sizes.returnLines};
    for (int i = 0; i < 4; ++i) {
        // Stock-in and purchase returns deal with suppliers, the other two with customers.
        const bool withSuppliers = i == 0 || i == 3;
        writeRegister(load, r, registers[i], lines[i], products, moving, withSuppliers ? suppliers : customers, operators,
                      employees, settlements, stock);
    }
    writeStock(load, products, std::min(sizes.stockRows, sizes.products), stock);
    // Writes out the last, incomplete batch; the checkpoint has to come after it to include those
    // rows.
    load.commit();
    store->checkpoint();
}

CachedData cachedData(const QString& cacheRoot, const Sizes& sizes, unsigned seed)
{
    CachedData out;
    // The tables as declared now: a data directory made under another declaration is not taken.
    QStringList ddl;
    for (auto& t : db::schema::tables())
        ddl << db::datadir::ddl(t);
    // A remainder below 100,000,000 takes at most six digits in base 36, which keeps the directory
    // name short.
    const QString schemaMark = QString::number(qHash(ddl.join(u';')) % 100000000, 36);
    // Whatever shapes the rows goes into the name, so a change in the generator, the schema, the
    // sizes or the seed leads to another directory instead of a stale one.
    const QString name = QStringLiteral("g%1-v%2-%3-%4-seed%5")
                             .arg(kGeneratorVersion)
                             .arg(db::schema::version)
                             .arg(schemaMark, sizes.key())
                             .arg(seed);
    out.dir = QDir(cacheRoot).filePath(name);
    if (db::Store::exists(out.dir))
        return out;
    QDir().mkpath(cacheRoot);
    // The process number keeps two processes that generate the same data out of each other's way.
    const QString partial = out.dir + QStringLiteral(".partial-%1").arg(QCoreApplication::applicationPid());
    // An interrupted run with the same process number may have left this directory, and generate()
    // needs a path that does not exist.
    QDir(partial).removeRecursively();
    QElapsedTimer clock;
    clock.start();
    generate(partial, sizes, seed);
    out.seconds = clock.elapsed() / 1000.0;
    // Another process may have finished the same data first; then its copy is used.
    if (!QDir().rename(partial, out.dir)) {
        // The copy made here is dropped, since the same name stands for the same rows. If no
        // finished store is there either, the rename failed for another reason, and that is an
        // error.
        QDir(partial).removeRecursively();
        if (!db::Store::exists(out.dir))
            throw std::runtime_error("cannot move generated data into " + out.dir.toStdString());
        // `generated` stays false because the other copy is used, though `seconds` holds the time
        // spent here.
        return out;
    }
    out.generated = true;
    return out;
}

} // namespace bench
