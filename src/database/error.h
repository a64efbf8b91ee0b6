#pragma once
// Failures of the store, with a message a screen can show as it stands.

#include <QString>

#include <stdexcept>

namespace db {

class Error : public std::runtime_error {
public:
    enum class Kind {
        Busy,      // another program holds the data directory's write lock
        DiskFull,  // no room left to write
        Io,        // a file could not be read, written or created
        Corrupt,   // a file is not a valid data file
        Schema,    // a file lacks a table or field, or has the wrong kind of field
        Missing,   // a file of the data directory is not there
        Exists,    // a data directory is already there
        TooLong,   // a value the store must not cut does not fit its field
        Overflow,  // a number, or a sum or product of numbers, does not fit a number field
        Other,
    };

    Error(Kind kind, const QString& message, const QString& detail = {})
        : std::runtime_error(message.toStdString()), kind_(kind), message_(message), detail_(detail) {}

    Kind kind() const { return kind_; }
    // In Chinese, ready for a message box.
    const QString& message() const { return message_; }
    // The engine's or the system's own words, for support; never shown in a box.
    const QString& detail() const { return detail_; }

private:
    Kind kind_;
    QString message_;
    QString detail_;
};

} // namespace db
