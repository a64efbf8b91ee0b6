#include "widgets/savepath.h"

#include <QFileDialog>

namespace savepath {

namespace {
Hook& hook()
{
    static Hook h;
    return h;
}
} // namespace

QString ask(QWidget* parent, const QString& title, const QString& suggested, const QString& filter)
{
    if (hook())
        return hook()(title, suggested, filter);
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

void setHook(Hook h) { hook() = std::move(h); }
void clearHook() { hook() = nullptr; }

} // namespace savepath
