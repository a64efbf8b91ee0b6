#include "form/help.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace form {

namespace {

// The tree draws its own lines: dotted lines from the root nodes and between siblings, and a
// boxed plus or minus sign on every node that has children, whatever the desktop's style draws.
class TopicTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    void drawBranches(QPainter* p, const QRect& rect, const QModelIndex& index) const override
    {
        const int indent = indentation();
        int level = 0;
        for (QModelIndex i = index.parent(); i.isValid(); i = i.parent())
            ++level;
        // The roots are decorated, so a node of level L owns column L of the indentation.
        auto middle = [&](int column) { return rect.left() + column * indent + indent / 2; };
        auto hasNext = [](const QModelIndex& i) { return i.sibling(i.row() + 1, 0).isValid(); };
        const int midY = rect.top() + rect.height() / 2;

        p->save();
        QPen dots(QColor(0x8c, 0x94, 0xa0), 1, Qt::DotLine);
        dots.setCosmetic(true);
        p->setPen(dots);
        // An ancestor with a sibling below it carries its line past this row.
        int column = level - 1;
        for (QModelIndex a = index.parent(); a.isValid(); a = a.parent(), --column)
            if (hasNext(a))
                p->drawLine(middle(column), rect.top(), middle(column), rect.bottom());
        const int x = middle(level);
        const bool firstRoot = level == 0 && index.row() == 0;
        p->drawLine(x, firstRoot ? midY : rect.top(), x, hasNext(index) ? rect.bottom() : midY);
        p->drawLine(x, midY, rect.left() + (level + 1) * indent - 2, midY);

        if (model()->hasChildren(index)) {
            const QRect box(x - 4, midY - 4, 8, 8);
            p->setPen(QPen(QColor(0x7a, 0x84, 0x92), 1));
            p->setBrush(palette().color(QPalette::Base));
            p->drawRect(box);
            p->setPen(QPen(palette().color(QPalette::Text), 1));
            p->drawLine(x - 2, midY, x + 2, midY);
            if (!isExpanded(index))
                p->drawLine(x, midY - 2, x, midY + 2);
        }
        p->restore();
    }
};

QTreeWidgetItem* makeNode(const QString& text, const QString& key, int icon)
{
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, Help::kKeyRole, key);
    item->setData(0, Help::kIconRole, icon);
    item->setIcon(0, help::icon(icon));
    return item;
}

} // namespace

Help::Help(db::Store& store, QWidget* mainWindow) : Help(store, mainWindow, help::texts()) {}

Help::Help(db::Store& store, QWidget* mainWindow, const help::Texts& texts)
    : Screen(store, mainWindow, QStringLiteral("帮助")), texts_(texts)
{
    setObjectName(kFormName);
    build();
    // Room for the whole tree with two groups open, and for the longest topic beside it, as far
    // as the screen has room.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        resize(sizeHint().boundedTo(area.size()));
        move(area.center() - rect().center());
    }
}

QSize Help::sizeHint() const
{
    return Screen::sizeHint().expandedTo(QSize(860, 560));
}

void Help::build()
{
    tree_ = new TopicTree(this);
    tree_->setObjectName(QStringLiteral("topicTree"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setRootIsDecorated(true);
    tree_->setItemsExpandable(true);
    tree_->setIndentation(18);
    tree_->setIconSize(QSize(18, 18));
    tree_->setUniformRowHeights(true);
    tree_->setMinimumWidth(210);
    tree_->setMaximumWidth(260);
    tree_->setAccessibleName(QStringLiteral("帮助主题"));

    // The groups at the root in menu order, each with its topics; "帮助" last, a topic itself.
    for (const help::Group& g : help::tree()) {
        QTreeWidgetItem* group = makeNode(g.name, g.key, g.icon);
        for (const help::Topic& t : g.topics)
            group->addChild(makeNode(t.name, QString(), help::kTopicIcon));
        tree_->addTopLevelItem(group);
    }

    pane_ = new QPlainTextEdit(this);
    pane_->setObjectName(QStringLiteral("helpText"));
    pane_->setReadOnly(true);
    pane_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    pane_->setAccessibleName(QStringLiteral("帮助内容"));
    QFont f = pane_->font();
    f.setPointSizeF(f.pointSizeF() * 1.08);
    pane_->setFont(f);

    exit_ = new QPushButton(QStringLiteral("退出"), this);
    exit_->setObjectName(QStringLiteral("cexit"));
    exit_->setAutoDefault(true);
    exit_->setMinimumSize(88, 30);

    auto* panes = new QHBoxLayout;
    panes->setSpacing(8);
    panes->addWidget(tree_);
    panes->addWidget(pane_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(exit_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(8);
    outer->addLayout(panes, 1);
    outer->addLayout(buttons);

    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { nodeChosen(item); });
    // Moving through the tree with the keyboard shows the topics as clicking does.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { nodeChosen(item); });
    connect(exit_, &QPushButton::clicked, this, &QWidget::close);
}

void Help::nodeChosen(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // A node is a topic when its text is a topic's name; a group leaves the pane as it was.
    const QString name = item->text(0);
    if (!help::topicNames().contains(name))
        return;
    if (!texts_.ok())
        pane_->setPlainText(texts_.error);
    else if (!texts_.has(name))
        pane_->setPlainText(QStringLiteral("帮助文件中没有“%1”的说明。").arg(name));
    else
        pane_->setPlainText(texts_.text(name));
}

QTreeWidgetItem* Help::node(const QString& text) const
{
    const auto found = tree_->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

bool Help::showTopic(const QString& topic)
{
    QTreeWidgetItem* item = help::topicNames().contains(topic) ? node(topic) : nullptr;
    if (!item)
        return false;
    if (item->parent())
        item->parent()->setExpanded(true);
    tree_->setCurrentItem(item);
    tree_->scrollToItem(item);
    nodeChosen(item);
    return true;
}

bool Help::showTopicOfForm(const QString& formName)
{
    const auto topic = help::topicOfForm(formName);
    return topic && showTopic(*topic);
}

void Help::helpKey()
{
    showTopic(QStringLiteral("帮助"));
}

} // namespace form
