#pragma once
// 帮助: the help browser. A tree of topics that mirrors the main menu, with the image list of
// form/helptopics, and a text pane that a click on a topic fills; a click on a group leaves the
// pane as it was. "退出" closes it. The texts come from the program's help file; should it be
// unusable, the pane says so instead.

#include "form/helptopics.h"
#include "form/screen.h"

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace form {

class Help : public Screen {
    Q_OBJECT
public:
    static inline const QString kFormName = QStringLiteral("help");
    // The item data that tells a node's key and its icon in the image list.
    static constexpr int kKeyRole = Qt::UserRole;
    static constexpr int kIconRole = Qt::UserRole + 1;

    Help(db::Store& store, QWidget* mainWindow);
    // With texts of its own in place of the program's help file.
    Help(db::Store& store, QWidget* mainWindow, const help::Texts& texts);

    QTreeWidget* tree() const { return tree_; }
    QPlainTextEdit* pane() const { return pane_; }

    // Opens the topic's group, selects its node and shows its text, as a click would.
    bool showTopic(const QString& topic);
    // The same for the topic of the screen with this form name; false when it has none.
    bool showTopicOfForm(const QString& formName);

    QSize sizeHint() const override;

protected:
    // F1 in the browser shows the browser's own topic.
    void helpKey() override;

private:
    void build();
    void nodeChosen(QTreeWidgetItem* item);
    QTreeWidgetItem* node(const QString& text) const;

    const help::Texts texts_;
    QTreeWidget* tree_ = nullptr;
    QPlainTextEdit* pane_ = nullptr;
    QPushButton* exit_ = nullptr;
};

} // namespace form
