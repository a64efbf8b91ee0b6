#pragma once
// A disk that fills up: while a FullDisk is alive, every SQLite connection opened with the
// default file layer may write only so many times; each write after that fails as the
// platform's layer fails on a full disk (SQLITE_FULL), and the bytes are not written.

namespace testing_support {

class FullDisk {
public:
    explicit FullDisk(int writesLeft);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Whether a write has been refused.
    bool refused() const;
};

} // namespace testing_support
