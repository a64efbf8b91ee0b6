#include "database/collation.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace db {

namespace {
constexpr const char* kLocale = "zh@collation=stroke";
}

Collator::Collator()
{
    UErrorCode err = U_ZERO_ERROR;
    coll_ = ucol_open(kLocale, &err);
    if (U_FAILURE(err) || !coll_)
        throw std::runtime_error(std::string("ICU cannot open the stroke collation: ") + u_errorName(err));
}

Collator::~Collator()
{
    if (coll_)
        ucol_close(coll_);
}

int Collator::compare(std::string_view a, std::string_view b) const
{
    UErrorCode err = U_ZERO_ERROR;
    UCollationResult r = ucol_strcollUTF8(coll_, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &err);
    if (U_FAILURE(err)) {
        // Ill-formed UTF-8 cannot occur in text we wrote; fall back to byte order.
        int c = a.compare(b);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

int Collator::compare(const QString& a, const QString& b) const
{
    QByteArray ua = a.toUtf8();
    QByteArray ub = b.toUtf8();
    return compare(std::string_view(ua.constData(), size_t(ua.size())),
                   std::string_view(ub.constData(), size_t(ub.size())));
}

QByteArray Collator::sortKey(std::string_view utf8) const
{
    UErrorCode err = U_ZERO_ERROR;
    std::vector<UChar> u16(utf8.size() + 1);
    int32_t len = 0;
    u_strFromUTF8WithSub(u16.data(), int32_t(u16.size()), &len, utf8.data(), int32_t(utf8.size()), 0xFFFD,
                         nullptr, &err);
    if (U_FAILURE(err))
        len = 0;
    QByteArray key(64, Qt::Uninitialized);
    int32_t need = ucol_getSortKey(coll_, u16.data(), len, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    if (need > key.size()) {
        key.resize(need);
        need = ucol_getSortKey(coll_, u16.data(), len, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    }
    // Drop the terminating zero: keys then compare as plain blobs.
    key.truncate(need > 0 ? need - 1 : 0);
    return key;
}

QByteArray Collator::sortKey(const QString& s) const
{
    // A QString is UTF-16 already, which is what ICU works on: without surrogates (characters
    // outside the basic plane, or broken pairs) it goes to ICU as it is, which is the same text
    // the round trip through UTF-8 would give. Seeks and lookups make a key each.
    const bool plain = std::none_of(s.begin(), s.end(), [](QChar c) { return c.isSurrogate(); });
    if (!plain) {
        QByteArray u = s.toUtf8();
        return sortKey(std::string_view(u.constData(), size_t(u.size())));
    }
    const auto* u16 = reinterpret_cast<const UChar*>(s.utf16());
    QByteArray key(64, Qt::Uninitialized);
    int32_t need = ucol_getSortKey(coll_, u16, int32_t(s.size()), reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    if (need > key.size()) {
        key.resize(need);
        need = ucol_getSortKey(coll_, u16, int32_t(s.size()), reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    }
    key.truncate(need > 0 ? need - 1 : 0);
    return key;
}

QString Collator::version()
{
    UErrorCode err = U_ZERO_ERROR;
    UCollator* c = ucol_open(kLocale, &err);
    UVersionInfo v{};
    if (c) {
        ucol_getVersion(c, v);
        ucol_close(c);
    }
    char buf[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(v, buf);
    return QString::fromLatin1(buf);
}

} // namespace db
