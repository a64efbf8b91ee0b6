/*
 * Turns a password into a self-contained hash string and checks a password against one; both paths
 * initialise the library first and wipe their own UTF-8 copy of the password.
 */
#include "database/password.h"

#include "database/error.h"

#include <sodium.h>

#include <stdexcept>

namespace db::password {

namespace {
Cost g_cost = Cost::Interactive;

void ensureInit()
{
    // sodium_init gives 1 when already initialised, so only a negative result is failure; the
    // static keeps the first outcome for later calls.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw Error(Error::Kind::Other, QStringLiteral("密码组件无法初始化。"));
}
} // namespace

void setCost(Cost c) { g_cost = c; }

QString hash(const QString& password)
{
    ensureInit();
    QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    unsigned long long ops = g_cost == Cost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN;
    size_t mem = g_cost == Cost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN;
    int rc = crypto_pwhash_str(out, pw.constData(), size_t(pw.size()), ops, mem);
    // Wiped before rc is examined, so the throwing path clears it too.
    sodium_memzero(pw.data(), size_t(pw.size()));
    if (rc != 0)
        throw Error(Error::Kind::Other, QStringLiteral("内存不足，无法计算密码。"));
    return QString::fromLatin1(out);
}

bool verify(const QString& stored, const QString& password)
{
    ensureInit();
    QByteArray h = stored.toLatin1();
    // The limit counts the terminating zero: of its 128 bytes, 127 characters pass and 128 are
    // refused.
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES)
        return false;
    QByteArray pw = password.toUtf8();
    bool ok = crypto_pwhash_str_verify(h.constData(), pw.constData(), size_t(pw.size())) == 0;
    sodium_memzero(pw.data(), size_t(pw.size()));
    return ok;
}

} // namespace db::password
