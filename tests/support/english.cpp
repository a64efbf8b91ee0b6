#include "support/english.h"

#include <QDir>
#include <QRegularExpression>

namespace testing_support {

bool speaksEnglish(QString message, const QString& dataDirectory)
{
    message.remove(QDir::toNativeSeparators(dataDirectory));
    // Words of SQLite's messages and of the system's (strerror) ones.
    static const QRegularExpression words(
        QStringLiteral("\\b(database|file|disk|full|space|malformed|constraint|error|unable|open|not|failed|sqlite|"
                       "permission|denied|device|directory|no such)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return message.contains(words);
}

} // namespace testing_support
