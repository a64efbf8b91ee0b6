// Ardenvo: the purchase, sales and stock ledger of a spare-parts business.

#include "startup/movecommand.h"
#include "startup/program.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

int main(int argc, char** argv)
{
    {
        // The move to or from a database server is a command without windows.
        QCoreApplication command(argc, argv);
        if (const auto code = app::runMoveCommand(QCoreApplication::arguments()))
            return *code;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ardenvo"));
    app::Program program;
    if (!program.start())
        return 1;
    return program.run();
}
