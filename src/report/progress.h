#pragma once
// How a long piece of work (laying out, printing, exporting) tells how far it is and learns that
// the user wants it stopped.

#include <QtGlobal>

#include <functional>

namespace report {

// Told how much is done of how much (total -1 while unknown); returns false to stop the work.
using Progress = std::function<bool(qint64 done, qint64 total)>;

} // namespace report
