#pragma once
// The words a spare-parts business writes into its tables: part names, vehicle models, places,
// firms and people. Everything is drawn from a caller's random source, so that one seed always
// gives the same data.

#include <QString>

#include <cstdint>
#include <random>

namespace bench {

// A small, fast, fully specified random source: the same seed gives the same stream on every
// platform and standard library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next();
    // 0 <= value < n (n > 0).
    int below(int n) { return int(next() % std::uint64_t(n)); }
    // lo <= value <= hi.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint64_t state_;
};

namespace vocabulary {

// 产品名称 of a part: a position and a part ("左前刹车片"), sometimes with a grade ("（原厂）").
QString partName(Random& r);
// The short form of a part name (its part without position or grade).
QString partShortName(const QString& name);
QString vehicleModel(Random& r);
QString origin(Random& r);
QString unit(Random& r);
// A shelf place: "B-07-3" (row, rack, level).
QString storageLocation(Random& r);
// A manufacturer's part number in one of the common shapes ("04465-33450", "1J0-698-151-A").
QString partNumber(Random& r);

// The index-th of a run of distinct firm names; `dealers` gives parts suppliers
// ("广州市恒通汽配有限公司"), otherwise the garages, fleets and shops that buy parts.
QString firmName(int index, bool dealers);
// A short name of a firm: its trade word ("恒通汽配").
QString firmShortName(const QString& fullName);
QString personName(Random& r);
QString sex(Random& r);
QString city(Random& r);
QString address(Random& r, const QString& city);
QString region(const QString& city);
QString postcode(Random& r);
QString phone(Random& r);
QString mobile(Random& r);
QString bank(Random& r, const QString& city);
QString digits(Random& r, int n);
QString employeeCategory(Random& r);
QString post(Random& r);

} // namespace vocabulary
} // namespace bench
