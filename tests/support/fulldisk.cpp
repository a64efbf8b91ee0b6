/*
 * Puts a thin file layer between SQLite and its "unix" one and makes writes fail once a set number
 * has gone through. Opening a file wraps the platform's file in one of ours; after that each call
 * is handed to the real file, and fWrite alone may refuse. The count and the refusal flag are
 * shared by all files of all connections in the process, so journal writes use up the same
 * allowance as database writes, and two FullDisk objects must not be alive together.
 */
#include "support/fulldisk.h"

#include <sqlite3.h>

#include <atomic>
#include <cassert>

namespace testing_support {

namespace {

std::atomic<int> writesLeft{0};
std::atomic<bool> refusedOne{false};
sqlite3_vfs* platform = nullptr;

// SQLite sees just the base, which has to stay the first member: the cast in realOf() relies on
// both having the same address.
struct File {
    sqlite3_file base;
    sqlite3_file* real; // right after this one, in the same allocation
};

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
const sqlite3_io_methods* m(sqlite3_file* f) { return realOf(f)->pMethods; }

int fClose(sqlite3_file* f) { return m(f)->xClose(realOf(f)); }
int fRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return m(f)->xRead(realOf(f), b, n, o); }
int fWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    // fetch_sub gives the value before the subtraction. With 2 writes allowed, the calls see 2, 1
    // and 0: two pass, the third is refused. The count then goes on below zero, so later writes
    // are refused as well. It counts calls, whatever their size in bytes.
    if (writesLeft.fetch_sub(1) <= 0) {
        refusedOne = true;
        return SQLITE_FULL;
    }
    return m(f)->xWrite(realOf(f), b, n, o);
}
int fTruncate(sqlite3_file* f, sqlite3_int64 s) { return m(f)->xTruncate(realOf(f), s); }
int fSync(sqlite3_file* f, int flags) { return m(f)->xSync(realOf(f), flags); }
int fFileSize(sqlite3_file* f, sqlite3_int64* s) { return m(f)->xFileSize(realOf(f), s); }
int fLock(sqlite3_file* f, int l) { return m(f)->xLock(realOf(f), l); }
int fUnlock(sqlite3_file* f, int l) { return m(f)->xUnlock(realOf(f), l); }
int fCheckReservedLock(sqlite3_file* f, int* r) { return m(f)->xCheckReservedLock(realOf(f), r); }
int fFileControl(sqlite3_file* f, int op, void* a) { return m(f)->xFileControl(realOf(f), op, a); }
int fSectorSize(sqlite3_file* f) { return m(f)->xSectorSize(realOf(f)); }
int fDeviceCharacteristics(sqlite3_file* f) { return m(f)->xDeviceCharacteristics(realOf(f)); }
int fShmMap(sqlite3_file* f, int i, int sz, int ext, void volatile** p) { return m(f)->xShmMap(realOf(f), i, sz, ext, p); }
int fShmLock(sqlite3_file* f, int o, int n, int flags) { return m(f)->xShmLock(realOf(f), o, n, flags); }
void fShmBarrier(sqlite3_file* f) { m(f)->xShmBarrier(realOf(f)); }
int fShmUnmap(sqlite3_file* f, int del) { return m(f)->xShmUnmap(realOf(f), del); }
int fFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return m(f)->xFetch(realOf(f), o, n, p); }
int fUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return m(f)->xUnfetch(realOf(f), o, p); }

// The unix layer's files all have methods of version 3.
const sqlite3_io_methods kMethods = {3, fClose, fRead, fWrite, fTruncate, fSync, fFileSize, fLock, fUnlock,
                                     fCheckReservedLock, fFileControl, fSectorSize, fDeviceCharacteristics,
                                     fShmMap, fShmLock, fShmBarrier, fShmUnmap, fFetch, fUnfetch};

int vOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* out)
{
    auto* file = reinterpret_cast<File*>(f);
    // SQLite calls xClose after a failed open too if the methods are set. So they start as null
    // and are set when the platform has set its own, which keeps fClose from reaching a file
    // without methods.
    file->base.pMethods = nullptr;
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->real->pMethods = nullptr;
    // The platform's layer gets its own sqlite3_vfs, not ours, because its functions read their
    // private data from it.
    const int rc = platform->xOpen(platform, name, file->real, flags, out);
    if (file->real->pMethods) {
        assert(file->real->pMethods->iVersion == 3);
        file->base.pMethods = &kMethods;
    }
    return rc;
}
int vDelete(sqlite3_vfs*, const char* n, int s) { return platform->xDelete(platform, n, s); }
int vAccess(sqlite3_vfs*, const char* n, int f, int* r) { return platform->xAccess(platform, n, f, r); }
int vFullPathname(sqlite3_vfs*, const char* n, int k, char* o) { return platform->xFullPathname(platform, n, k, o); }
void* vDlOpen(sqlite3_vfs*, const char* n) { return platform->xDlOpen(platform, n); }
void vDlError(sqlite3_vfs*, int n, char* o) { platform->xDlError(platform, n, o); }
void (*vDlSym(sqlite3_vfs*, void* h, const char* s))(void) { return platform->xDlSym(platform, h, s); }
void vDlClose(sqlite3_vfs*, void* h) { platform->xDlClose(platform, h); }
int vRandomness(sqlite3_vfs*, int n, char* o) { return platform->xRandomness(platform, n, o); }
int vSleep(sqlite3_vfs*, int us) { return platform->xSleep(platform, us); }
int vCurrentTime(sqlite3_vfs*, double* t) { return platform->xCurrentTime(platform, t); }
int vGetLastError(sqlite3_vfs*, int n, char* o) { return platform->xGetLastError(platform, n, o); }
int vCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return platform->xCurrentTimeInt64(platform, t); }

// Version 2 of the structure ends with xCurrentTimeInt64, so SQLite does not use the three null
// system-call entries after it. The two zero sizes are filled in by the constructor, before
// registration.
sqlite3_vfs vfs = {2, 0, 0, nullptr, "testing-full-disk", nullptr, vOpen, vDelete, vAccess, vFullPathname,
                   vDlOpen, vDlError, vDlSym, vDlClose, vRandomness, vSleep, vCurrentTime, vGetLastError,
                   vCurrentTimeInt64, nullptr, nullptr, nullptr};

} // namespace

FullDisk::FullDisk(int writes)
{
    platform = sqlite3_vfs_find("unix");
    // SQLite allocates this many bytes for a file: ours first, then the platform's, which vOpen
    // places at file + 1.
    vfs.szOsFile = int(sizeof(File)) + platform->szOsFile;
    vfs.mxPathname = platform->mxPathname;
    writesLeft = writes;
    refusedOne = false;
    // The 1 makes this the default layer, so connections that name no layer get it. Those already
    // open keep the one they had.
    sqlite3_vfs_register(&vfs, 1);
}

FullDisk::~FullDisk()
{
    // A connection opened in the meantime still points to this static structure and stays under
    // the same count after the unregistering.
    sqlite3_vfs_unregister(&vfs);
    sqlite3_vfs_register(platform, 1);
}

bool FullDisk::refused() const
{
    return refusedOne;
}

} // namespace testing_support
