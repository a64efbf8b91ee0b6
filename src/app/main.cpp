// Ardenvo: the purchase, sales and stock ledger of a spare-parts business.

#include "startup/program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ardenvo"));
    app::Program program;
    if (!program.start())
        return 1;
    return program.run();
}
