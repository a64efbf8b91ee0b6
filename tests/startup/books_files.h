#pragma once
// What the start-up tests look at: every file under a folder with its bytes, and a first start
// that must not ask for an administrator.

#include "startup/datadirectory.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace startup_tests {

// Every file under a folder with its bytes.
inline std::map<QString, QByteArray> contents(const QString& dir)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        out[QDir(dir).relativeFilePath(path)] = f.readAll();
    }
    return out;
}

inline app::AskFirstOperator mustNotAsk()
{
    return [] {
        ADD_FAILURE() << "asked for a first administrator";
        return std::optional<db::FirstOperator>();
    };
}

} // namespace startup_tests
