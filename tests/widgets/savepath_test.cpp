// The save dialog itself (no hook): the folder and name it suggests, and the ending of the type
// chosen given to a name typed without one, before it is handed back.

#include "support/qtprint.h"
#include "widgets/savepath.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Answers the dialog from inside its loop: types `name`, picks the type at `type` with the
// keyboard as the user does, and presses Enter; what the dialog suggested is kept.
struct Answer {
    QString name;
    int type = 0;
    QString suggestedFolder, suggestedName;
    void arm()
    {
        QTimer::singleShot(0, [this] {
            QFileDialog* d = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<QFileDialog*>(w); f && f->isVisible())
                    d = f;
            if (!d) {
                ADD_FAILURE() << "no save dialog";
                return;
            }
            suggestedFolder = d->directory().absolutePath();
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            if (!edit || !types) {
                ADD_FAILURE() << "not the dialog's own widgets";
                d->reject();
                return;
            }
            suggestedName = edit->text();
            while (types->currentIndex() < type)
                QTest::keyClick(types, Qt::Key_Down);
            edit->setFocus();
            edit->setText(name);
            QTest::keyClick(edit, Qt::Key_Return);
            if (d->isVisible())
                d->reject();
        });
    }
};

TEST(SavePath, ANameTypedWithoutAnEndingGetsTheEndingOfTheTypeChosen)
{
    QTemporaryDir tmp;
    const QString filter = QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)");
    const QString suggested = QDir(tmp.path()).filePath(QStringLiteral("库存列表-20030717.xlsx"));
    struct Case {
        const char* typed;
        int type;
        const char* expected;
    } cases[] = {
        {"清单", 0, "清单.xlsx"},
        {"清单", 1, "清单.csv"},
        {"清单.csv", 0, "清单.csv"}, // an ending typed is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Answer a;
        a.name = QString::fromUtf8(c.typed);
        a.type = c.type;
        a.arm();
        const QString path = savepath::ask(nullptr, QStringLiteral("导出"), suggested, filter);
        EXPECT_EQ(a.suggestedFolder, QDir(tmp.path()).absolutePath());
        EXPECT_EQ(a.suggestedName, QStringLiteral("库存列表-20030717.xlsx"));
        EXPECT_EQ(path, QDir(tmp.path()).filePath(QString::fromUtf8(c.expected)));
    }
}

} // namespace
