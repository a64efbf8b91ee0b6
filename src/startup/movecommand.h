#pragma once
// The program's command for moving the books between its data directory and a PostgreSQL
// server, run from a shell instead of the windows:
//   ardenvo --move-to-server "host=… dbname=… user=…"
//   ardenvo --move-from-server "host=… dbname=… user=…"
// It reports what it moved, or why it moved nothing, in the program's words.

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// The exit code of the command when the arguments ask for one; nothing when they do not. The data
// directory is the one in `home` (the program's folder).
std::optional<int> runMoveCommand(const QStringList& arguments, const QString& home = {});

} // namespace app
