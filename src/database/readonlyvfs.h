#pragma once
// Reading a data file together with the write-ahead log beside it without writing a byte: not
// to the file, not to the log, and no lock or index file (-shm) is made beside them. The check
// of a data directory reads a log left behind by a stopped program this way before it trusts
// it; if it refuses the directory, everything stays exactly as it was found.
//
// It takes no locks, so it is only for files that no running program has open: a running copy
// always keeps a -shm file beside its log.

namespace db::readonlyvfs {

// The name of the engine's file layer to open such a connection with (registered on first
// use). A connection opened with it must set `PRAGMA locking_mode=EXCLUSIVE` before it reads,
// which keeps the log's index in memory.
const char* name();

} // namespace db::readonlyvfs
