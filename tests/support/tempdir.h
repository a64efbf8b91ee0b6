#pragma once
// A fresh data directory in a temporary folder for one test.

#include "database/store.h"

#include <QTemporaryDir>

#include <memory>

namespace testing_support {

class TempData {
public:
    // Creates the data directory with a level-1 operator "0001" / "admin" / "secret".
    TempData();
    QString home() const { return tmp_.path(); }
    QString dir() const;
    db::Store& store() { return *store_; }
    // Closes and opens the store again (as a restart would).
    void reopen();
    void close() { store_.reset(); }

private:
    QTemporaryDir tmp_;
    std::unique_ptr<db::Store> store_;
};

} // namespace testing_support
