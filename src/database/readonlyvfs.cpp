#include "database/readonlyvfs.h"

#include <sqlite3.h>

#include <stdexcept>

namespace db::readonlyvfs {

namespace {

// A named file of the connection: the platform's file, opened read-only, behind methods that
// refuse every write and take no locks. Without the shared-memory methods the engine keeps the
// log's index in its own memory (in exclusive locking mode) instead of a -shm file.
struct File {
    sqlite3_file base;
    sqlite3_file* real; // the platform's file, in the same allocation right after this one
};

sqlite3_vfs* platform();

sqlite3_file* realOf(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}

int fileClose(sqlite3_file* f)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}

int fileRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 offset)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xRead(r, buf, n, offset);
}

int fileWrite(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int fileTruncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int fileSync(sqlite3_file*, int) { return SQLITE_OK; }

int fileSize(sqlite3_file* f, sqlite3_int64* size)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xFileSize(r, size);
}

int fileLock(sqlite3_file*, int) { return SQLITE_OK; }
int fileUnlock(sqlite3_file*, int) { return SQLITE_OK; }

int fileCheckReservedLock(sqlite3_file*, int* reserved)
{
    *reserved = 0;
    return SQLITE_OK;
}

// None of the controls is needed for reading; some would touch the file.
int fileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }

int fileSectorSize(sqlite3_file* f)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xSectorSize(r);
}

int fileDeviceCharacteristics(sqlite3_file* f)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xDeviceCharacteristics(r);
}

const sqlite3_io_methods kMethods = {
    1, // no shared memory, no memory mapping
    fileClose, fileRead, fileWrite, fileTruncate, fileSync, fileSize, fileLock, fileUnlock, fileCheckReservedLock,
    fileControl, fileSectorSize, fileDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int vfsOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    sqlite3_vfs* p = platform();
    // The engine's own temporary files (sorting, for instance) are nameless and deleted on
    // close: they are the platform's own, elsewhere.
    if (!name || (flags & SQLITE_OPEN_DELETEONCLOSE))
        return p->xOpen(p, name, f, flags, outFlags);
    auto* file = reinterpret_cast<File*>(f);
    file->base.pMethods = nullptr;
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->real->pMethods = nullptr;
    const int readOnly = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE)) | SQLITE_OPEN_READONLY;
    const int rc = p->xOpen(p, name, file->real, readOnly, outFlags);
    if (rc != SQLITE_OK) {
        if (file->real->pMethods)
            file->real->pMethods->xClose(file->real);
        return rc;
    }
    file->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }

int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* result)
{
    return platform()->xAccess(platform(), name, flags, result);
}

int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return platform()->xFullPathname(platform(), name, n, out);
}

void* vfsDlOpen(sqlite3_vfs*, const char* name) { return platform()->xDlOpen(platform(), name); }
void vfsDlError(sqlite3_vfs*, int n, char* out) { platform()->xDlError(platform(), n, out); }
void (*vfsDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return platform()->xDlSym(platform(), h, sym); }
void vfsDlClose(sqlite3_vfs*, void* h) { platform()->xDlClose(platform(), h); }
int vfsRandomness(sqlite3_vfs*, int n, char* out) { return platform()->xRandomness(platform(), n, out); }
int vfsSleep(sqlite3_vfs*, int us) { return platform()->xSleep(platform(), us); }
int vfsCurrentTime(sqlite3_vfs*, double* t) { return platform()->xCurrentTime(platform(), t); }
int vfsGetLastError(sqlite3_vfs*, int n, char* out) { return platform()->xGetLastError(platform(), n, out); }
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return platform()->xCurrentTimeInt64(platform(), t); }

sqlite3_vfs* platform()
{
    static sqlite3_vfs* const p = [] {
        sqlite3_vfs* v = sqlite3_vfs_find("unix");
        if (!v)
            v = sqlite3_vfs_find(nullptr);
        if (!v || v->iVersion < 2)
            throw std::runtime_error("no platform file layer to read through");
        return v;
    }();
    return p;
}

} // namespace

const char* name()
{
    static const char* const registered = [] {
        static sqlite3_vfs vfs = {
            2,
            int(sizeof(File)) + platform()->szOsFile,
            platform()->mxPathname,
            nullptr,
            "ardenvo-readonly",
            nullptr,
            vfsOpen, vfsDelete, vfsAccess, vfsFullPathname, vfsDlOpen, vfsDlError, vfsDlSym, vfsDlClose,
            vfsRandomness, vfsSleep, vfsCurrentTime, vfsGetLastError, vfsCurrentTimeInt64,
            nullptr, nullptr, nullptr,
        };
        sqlite3_vfs_register(&vfs, 0);
        return vfs.zName;
    }();
    return registered;
}

} // namespace db::readonlyvfs
