// Imports a catalogue of goods into a data directory through the import's own path (the file
// read, the mapping guessed, the dry run, the write in one transaction), again and again, until it
// is killed. Each import gives every product the next generation in 货位 ("g12"), so that a check
// afterwards can tell a whole import from a torn one: all products of one generation.
//
// Usage: import_runner <data directory> <round>

#include "database/importer.h"
#include "database/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {
constexpr int kGoods = 3000;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    auto store = db::Store::open(dir);
    const QString file = QDir(dir).filePath(QStringLiteral("../goods-%1.csv").arg(QString::fromLocal8Bit(argv[2])));
    const db::import::Target& target = *db::import::targetOf(db::tables::spinfo);
    for (;;) {
        const auto first = store->findFirst(db::tables::spinfo, db::Condition::exact("产品编号", QStringLiteral("SP00001")));
        const int generation = first ? first->text("货位").mid(1).toInt() + 1 : 1;
        QByteArray csv = "产品编号,产品名称,货位,进价\r\n";
        for (int i = 1; i <= kGoods; ++i)
            csv += QStringLiteral("SP%1,配件%1,g%2,%3.00\r\n").arg(i, 5, 10, QLatin1Char('0')).arg(generation).arg(generation % 1000).toUtf8();
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(csv) != csv.size())
            return 3;
        f.close();
        try {
            auto sheet = db::spreadsheet::read(file);
            auto plan = db::import::dryRun(*store, target, *sheet, db::import::guessMapping(target, sheet->header), {});
            if (plan->count(db::import::Outcome::Refuse) != 0)
                return 4;
            db::import::write(*store, *plan);
        } catch (const db::Error& e) {
            std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
            return 5;
        }
    }
}
