#pragma once
// One factory per form name: the menu opens screens through these, and a command whose screen
// is not built yet opens nothing. A screen opened here knows its form name, and F1 in it opens
// the help browser on its topic.

#include <QString>

#include <functional>

class QWidget;

namespace db {
class Store;
}

namespace menu {

using Factory = std::function<QWidget*(db::Store& store, QWidget* mainWindow)>;

// Registers the factory of every screen that exists; called once at start-up.
void registerScreens();

void addScreen(const QString& formName, Factory factory);
bool hasScreen(const QString& formName);
// Opens a new instance of the screen and shows it; nullptr when there is no such screen.
QWidget* openScreen(const QString& formName, db::Store& store, QWidget* mainWindow);
// Opens a new help browser on the topic of the screen with this form name (as it opens from the
// menu when the form has no topic, or the name is empty).
QWidget* openHelp(const QString& fromForm, db::Store& store, QWidget* mainWindow);

} // namespace menu
