#pragma once
// The home folder: the folder that holds the running program. database/, images/ and report/
// stand beside the program, and every relative file name is taken from there.

#include <QString>

namespace app {

// The folder of the running program.
QString programFolder();
// Makes the folder the working directory, so that a start from a shortcut or a shell elsewhere
// still finds the data and the pictures. Returns false when the folder cannot be entered.
bool enterHomeFolder(const QString& folder = programFolder());
// The data directory under the working directory.
QString dataDirectory();
// The settings file beside the program that says where the books are ("ardenvo.ini").
QString placeSettingsFile();
// Where the books are: the server's connection string the settings file names under
// [books] server=…, or else the data directory.
QString booksPlace();

} // namespace app
