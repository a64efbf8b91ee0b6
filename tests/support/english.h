#pragma once
// Whether a message meant for a user carries the engine's or the system's English words.

#include <QString>

namespace testing_support {

// The path of the data directory is taken out of the message first: it may hold any word.
bool speaksEnglish(QString message, const QString& dataDirectory);

} // namespace testing_support
