#include "widgets/savepath.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace savepath {

namespace {
Hook& hook()
{
    static Hook h;
    return h;
}

// The ending a type of the filter names: "xlsx" of "Excel 工作簿 (*.xlsx)".
QString suffixOf(const QString& nameFilter)
{
    static const QRegularExpression pattern(QStringLiteral(R"(\*\.(\w+))"));
    return pattern.match(nameFilter).captured(1);
}
} // namespace

QString ask(QWidget* parent, const QString& title, const QString& suggested, const QString& filter)
{
    if (hook())
        return hook()(title, suggested, filter);
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QFileInfo at(suggested);
    dialog.setDirectory(at.absolutePath());
    dialog.selectFile(at.fileName());
    // A name typed without an ending gets the ending of the type chosen, before the dialog asks
    // whether to replace a file of that name.
    const auto follow = [&dialog](const QString& type) { dialog.setDefaultSuffix(suffixOf(type)); };
    follow(dialog.selectedNameFilter());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void setHook(Hook h) { hook() = std::move(h); }
void clearHook() { hook() = nullptr; }

} // namespace savepath
