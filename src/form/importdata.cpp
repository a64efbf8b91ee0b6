/*
 * Leads the user through an import in four steps: read a CSV or XLSX file, assign its columns to
 * the fields of a table, look at a dry run, confirm it. The sheet read is kept in sheetData_ with
 * its file in readPath_, and the dry run in plan_, which the result list shows through a pointer
 * and confirmImport() writes. A change to the table, file, mapping or options goes through
 * planOutdated(), which drops the plan, so a confirmation needs a fresh preview. Reading, judging
 * and writing the rows is the work of db::spreadsheet and db::import.
 */
#include "form/importdata.h"

#include "database/error.h"
#include "database/store.h"
#include "session/setting.h"
#include "widgets/msgbox.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace form {

namespace {

const QString kTitle = QStringLiteral("导入数据");
// Files and tables this large show the progress of each step at once.
constexpr qint64 kLargeFile = 1 << 20;
// Preview and import go by the rows already read, not by the file's size. Exactly 10000 rows count
// as large, whereas a file has to exceed 1 << 20 = 1048576 bytes.
constexpr size_t kLargeRows = 10000;

// A progress box over the window while a long step runs; its "取消" stops the step. It keeps the
// other windows from taking input meanwhile, so that nothing else writes while the import's
// transaction is open.
class Progress {
public:
    // A step over a large file shows its box at once; a short one only once it takes a while.
    Progress(QWidget* parent, const QString& text, bool large) : box_(text, QStringLiteral("取消"), 0, 1000, parent)
    {
        box_.setObjectName(QStringLiteral("importProgress"));
        box_.setWindowTitle(kTitle);
        box_.setWindowModality(Qt::ApplicationModal);
        box_.setMinimumDuration(large ? 0 : 300);
        // Without these two the box would hide or reset itself on reaching its maximum; here its
        // life is that of the Progress object.
        box_.setAutoClose(false);
        box_.setAutoReset(false);
        // The first value starts the clock from which the minimum duration is counted.
        box_.setValue(0);
    }
    // For the database's steps: true to go on.
    std::function<bool(double)> callback()
    {
        // Turns a fraction into thousandths: 0.5 becomes 500, and 1.0 is held at 999 so that the
        // maximum is not reached before the step returns. setValue() on a modal box also lets
        // waiting events run, which is how a click on "取消" gets through; so the cancel flag is
        // asked after it. The function captures this and must not outlive the Progress object.
        return [this](double done) {
            box_.setValue(std::clamp(int(done * 1000), 0, 999));
            return !box_.wasCanceled();
        };
    }

private:
    // Held by value, so the box goes away when the step's block is left, also by an exception: it
    // is gone before the catch block shows its message.
    QProgressDialog box_;
};

QString outcomeText(db::import::Outcome o)
{
    switch (o) {
    case db::import::Outcome::Add:
        return QStringLiteral("添加");
    case db::import::Outcome::Change:
        return QStringLiteral("修改");
    case db::import::Outcome::Same:
        return QStringLiteral("无变化");
    case db::import::Outcome::Refuse:
        return QStringLiteral("拒绝");
    }
    return {};
}

// Empty texts and null dates get a visible word, so that a change from or to nothing can be read
// in the explanation. Whatever is not text, number or date has to be a bool, as std::get throws
// otherwise; a new kind of value needs its own branch before the last line.
QString shown(const db::Value& v)
{
    if (const auto* s = std::get_if<QString>(&v))
        return s->isEmpty() ? QStringLiteral("（空）") : *s;
    if (const auto* n = std::get_if<db::Fixed2>(&v))
        return n->toString();
    if (const auto* d = std::get_if<QDate>(&v))
        return d->isNull() ? QStringLiteral("（空）") : app::Settings::instance().formatDate(*d);
    return std::get<bool>(v) ? QStringLiteral("是") : QStringLiteral("否");
}

// Only the text kind takes a limit from the field definition: a width of 30 reads "文字，30字以内".
QString kindText(const db::FieldDef& f)
{
    switch (f.kind) {
    case db::Kind::Text:
        return QStringLiteral("文字，%1字以内").arg(f.width);
    case db::Kind::Number:
        return QStringLiteral("数字，999999.99");
    case db::Kind::Date:
        return QStringLiteral("日期");
    case db::Kind::Logical:
        return QStringLiteral("是否");
    }
    return {};
}

} // namespace

// The rows of the dry run, read from the plan as they are shown: a list of 100,000 rows costs
// nothing until it is scrolled.
class ImportData::ResultModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The plan is borrowed, not copied: it must stay alive and in place while it is shown, and
    // null empties the list. The pointer changes between begin and end of the reset so that the
    // view and the filter drop their old rows and ask again.
    void setPlan(const db::import::Plan* plan)
    {
        beginResetModel();
        plan_ = plan;
        endResetModel();
    }
    // A valid parent has no rows, since this is a flat table and not a tree.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() || !plan_ ? 0 : int(plan_->rows.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, o, role);
        // The section indexes this array directly, so it needs a name for each column that
        // columnCount() reports.
        static const char* names[] = {"行号", "结果", "编号", "说明"};
        return QString::fromUtf8(names[section]);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!plan_ || !index.isValid())
            return {};
        const db::import::RowPlan& r = plan_->rows[size_t(index.row())];
        // The outcome as a number, which the filter list matches against; it does not depend on
        // the words shown.
        if (role == Qt::UserRole)
            return int(r.outcome);
        if (role == Qt::ForegroundRole && r.outcome == db::import::Outcome::Refuse)
            return QColor(0xb0, 0x1c, 0x1c);
        if (role == Qt::TextAlignmentRole && index.column() == 0)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        // The tooltip repeats the cell's text, so that an explanation cut off by the column's
        // width can still be read in full.
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        switch (index.column()) {
        case 0:
            return r.rowNumber;
        case 1:
            return outcomeText(r.outcome);
        case 2:
            return r.code;
        default:
            return explanation(r);
        }
    }

private:
    // Joins all that is to be said of a row with "；": the reasons of a refusal, a drawn code, each
    // changed field with its old and new value, and last the notes, which are added whatever the
    // outcome. The indexes in r.changed serve the table's fields, the record before and the new
    // row alike.
    QString explanation(const db::import::RowPlan& r) const
    {
        QStringList parts;
        if (r.outcome == db::import::Outcome::Refuse)
            parts = r.reasons;
        if (r.codeDrawn)
            parts << QStringLiteral("自动编号");
        if (r.outcome == db::import::Outcome::Change) {
            const db::TableDef& t = r.row.table();
            for (int f : r.changed)
                parts << QStringLiteral("%1：%2 → %3").arg(t.fields[size_t(f)].qname(), shown(r.before.at(f)), shown(r.row.at(f)));
        }
        if (r.outcome == db::import::Outcome::Same)
            parts << QStringLiteral("与现有记录相同");
        parts << r.notes;
        return parts.join(QStringLiteral("；"));
    }

    // Owned by the screen, null while there is no plan.
    const db::import::Plan* plan_ = nullptr;
};

ImportData::ImportData(db::Store& store, QWidget* mainWindow, std::vector<std::string_view> tables)
    : Screen(store, mainWindow, kTitle)
{
    // Names for which there is no import target are left out. The order of targets_ is also that
    // of the entries in target_, which lets target() use the list's index directly.
    for (std::string_view t : tables)
        if (const db::import::Target* target = db::import::targetOf(t))
            targets_.push_back(target);

    // ---- the table and the file ----
    target_ = new QComboBox(this);
    target_->setObjectName(QStringLiteral("target"));
    for (const db::import::Target* t : targets_)
        target_->addItem(t->title);
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("path"));
    path_->setPlaceholderText(QStringLiteral("CSV或XLSX文件"));
    browse_ = new QPushButton(QStringLiteral("浏览..."), this);
    browse_->setObjectName(QStringLiteral("browse"));
    read_ = new QPushButton(QStringLiteral("读取文件"), this);
    read_->setObjectName(QStringLiteral("read"));
    sheet_ = new QComboBox(this);
    sheet_->setObjectName(QStringLiteral("sheet"));
    // Opened by readFile() only when the file has more than one sheet.
    sheet_->setEnabled(false);
    sheet_->setMinimumWidth(160);
    fileInfo_ = new QLabel(QStringLiteral("第一行应写明各列的名称。"), this);
    fileInfo_->setObjectName(QStringLiteral("fileInfo"));

    auto* top = new QGridLayout();
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    top->addWidget(label(QStringLiteral("导入到："), target_), 0, 0);
    top->addWidget(target_, 0, 1);
    top->addWidget(label(QStringLiteral("文件："), path_), 1, 0);
    top->addWidget(path_, 1, 1, 1, 3);
    top->addWidget(browse_, 1, 4);
    top->addWidget(read_, 1, 5);
    top->addWidget(label(QStringLiteral("工作表："), sheet_), 2, 0);
    top->addWidget(sheet_, 2, 1);
    top->addWidget(fileInfo_, 2, 2, 1, 4);
    top->setColumnStretch(3, 1);

    // ---- the mapping and the options ----
    auto* mapBox = new QGroupBox(QStringLiteral("各字段取自文件中的哪一列"), this);
    mapping_ = new QTableWidget(0, 3, mapBox);
    mapping_->setObjectName(QStringLiteral("mapping"));
    mapping_->setHorizontalHeaderLabels({QStringLiteral("字段"), QStringLiteral("类型"), QStringLiteral("文件中的列")});
    mapping_->verticalHeader()->hide();
    mapping_->setSelectionMode(QAbstractItemView::NoSelection);
    mapping_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mapping_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    mapping_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    mapping_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    longText_ = new QComboBox(mapBox);
    longText_->setObjectName(QStringLiteral("longText"));
    longText_->addItems({QStringLiteral("拒绝导入该行"), QStringLiteral("截去多余的部分")});
    drawCodes_ = new QCheckBox(QStringLiteral("编号为空的行自动编号"), mapBox);
    drawCodes_->setObjectName(QStringLiteral("drawCodes"));
    drawCodes_->setChecked(true);
    preview_ = new QPushButton(QStringLiteral("预览"), mapBox);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setEnabled(false);
    auto* options = new QHBoxLayout();
    options->addWidget(label(QStringLiteral("文字长于字段时："), longText_));
    options->addWidget(longText_);
    options->addSpacing(16);
    options->addWidget(drawCodes_);
    options->addStretch(1);
    options->addWidget(preview_);
    auto* mapLayout = new QVBoxLayout(mapBox);
    mapLayout->addWidget(mapping_);
    mapLayout->addLayout(options);

    // ---- the dry run ----
    auto* resultBox = new QGroupBox(QStringLiteral("预览：导入将做什么（尚未写入）"), this);
    filter_ = new QComboBox(resultBox);
    filter_->setObjectName(QStringLiteral("filter"));
    // After "全部" the entries have to stand in the order of the Outcome values, because the filter
    // computes the value from the position.
    filter_->addItems({QStringLiteral("全部"), QStringLiteral("添加"), QStringLiteral("修改"), QStringLiteral("无变化"),
                       QStringLiteral("拒绝")});
    summary_ = new QLabel(resultBox);
    summary_->setObjectName(QStringLiteral("summary"));
    model_ = new ResultModel(this);
    filtered_ = new QSortFilterProxyModel(this);
    filtered_->setSourceModel(model_);
    filtered_->setFilterRole(Qt::UserRole);
    // The filter looks at a single column; data() gives the outcome under this role for each of
    // them.
    filtered_->setFilterKeyColumn(1);
    result_ = new QTableView(resultBox);
    result_->setObjectName(QStringLiteral("result"));
    result_->setModel(filtered_);
    result_->verticalHeader()->hide();
    result_->verticalHeader()->setDefaultSectionSize(22);
    result_->setSelectionBehavior(QAbstractItemView::SelectRows);
    result_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    result_->horizontalHeader()->setStretchLastSection(true);
    result_->setColumnWidth(0, 56);
    result_->setColumnWidth(1, 56);
    result_->setColumnWidth(2, 84);
    // One line a row, to suit the fixed row height set above.
    result_->setWordWrap(false);
    auto* resultTop = new QHBoxLayout();
    resultTop->addWidget(label(QStringLiteral("显示："), filter_));
    resultTop->addWidget(filter_);
    resultTop->addSpacing(16);
    resultTop->addWidget(summary_, 1);
    auto* resultLayout = new QVBoxLayout(resultBox);
    resultLayout->addLayout(resultTop);
    resultLayout->addWidget(result_);

    confirm_ = new QPushButton(QStringLiteral("确认导入"), this);
    confirm_->setObjectName(QStringLiteral("confirm"));
    confirm_->setEnabled(false);
    close_ = new QPushButton(QStringLiteral("关闭"), this);
    close_->setObjectName(QStringLiteral("close"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    for (QPushButton* b : {confirm_, close_}) {
        b->setMinimumSize(96, 30);
        buttons->addWidget(b);
        buttons->addSpacing(12);
    }

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(16, 16, 16, 12);
    page->addLayout(top);
    page->addWidget(mapBox, 2);
    page->addWidget(resultBox, 3);
    page->addLayout(buttons);

    // Connected only now, after the lists were filled: adding the first entry already changes the
    // current index and would have called targetChanged() on a half-built window.
    connect(target_, &QComboBox::currentIndexChanged, this, [this] { targetChanged(); });
    connect(browse_, &QPushButton::clicked, this, [this] { chooseFile(); });
    connect(read_, &QPushButton::clicked, this, [this] { readFile(); });
    connect(path_, &QLineEdit::returnPressed, this, [this] { readFile(); });
    // Another file named in the box is not the one read: its preview waits until it is read.
    connect(path_, &QLineEdit::textEdited, this, [this] { planOutdated(); });
    // activated comes only from the user's choice. With currentIndexChanged, the clear() and
    // addItems() in readFile() would each start a reading of their own, besides the one it asks
    // for itself.
    connect(sheet_, &QComboBox::activated, this, [this](int i) { readSheet(i); });
    connect(longText_, &QComboBox::currentIndexChanged, this, [this] { planOutdated(); });
    connect(drawCodes_, &QCheckBox::toggled, this, [this] { planOutdated(); });
    connect(preview_, &QPushButton::clicked, this, [this] { runPreview(); });
    connect(confirm_, &QPushButton::clicked, this, [this] { confirmImport(); });
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    // Position 0 sets an empty pattern, which lets every row pass. Position 2, "修改", gives "^1$";
    // the anchors keep the match to the whole number.
    connect(filter_, &QComboBox::currentIndexChanged, this, [this](int i) {
        filtered_->setFilterRegularExpression(i == 0 ? QString() : QStringLiteral("^%1$").arg(i - 1));
    });

    // Without a table to import into, the controls that lead to reading a file stay disabled.
    const bool any = !targets_.empty();
    for (QWidget* w : std::initializer_list<QWidget*>{target_, path_, browse_, read_})
        w->setEnabled(any);
    // No file is read yet, so this lists the fields with "（不导入）" as the only choice, and
    // planOutdated() then sets the buttons and the summary to match.
    fillMapping();
    planOutdated();
    resize(sizeHint());
    centre();
    path_->setFocus(Qt::OtherFocusReason);
}

ImportData::~ImportData() = default;

QSize ImportData::sizeHint() const
{
    return {880, 700};
}

// No selection (-1) is taken as the first entry. With no targets at all, at() throws, so callers
// check targets_ first or hold a plan, which cannot come about without a target.
const db::import::Target& ImportData::target() const
{
    return *targets_.at(size_t(std::max(0, target_->currentIndex())));
}

// The list of file columns belonging to a field, whose row in the mapping is its index in the
// table definition. Null when the table has no such field, when the field is not among those
// shown, or when there are no targets.
QComboBox* ImportData::columnList(std::string_view field) const
{
    if (targets_.empty())
        return nullptr;
    const int row = db::schema::table(target().table).indexOf(field);
    return row < 0 ? nullptr : qobject_cast<QComboBox*>(mapping_->cellWidget(row, 2));
}

// Starts in the folder of the path now in the box. open() returns at once, so the dialog lives on
// the heap and deletes itself when closed; the reading is started from its signal.
void ImportData::chooseFile()
{
    auto* d = new QFileDialog(this, QStringLiteral("选择要导入的文件"), QFileInfo(path_->text().trimmed()).absolutePath(),
                              QStringLiteral("表格文件 (*.csv *.xlsx *.txt);;所有文件 (*)"));
    d->setObjectName(QStringLiteral("chooseFile"));
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setFileMode(QFileDialog::ExistingFile);
    d->setAttribute(Qt::WA_DeleteOnClose);
    connect(d, &QFileDialog::fileSelected, this, [this](const QString& f) {
        // setText() does not emit textEdited, so planOutdated() is not called from here but
        // through the reading that follows.
        path_->setText(QDir::toNativeSeparators(f));
        readFile();
    });
    d->open();
}

// Gets the sheet names first, which also shows whether the file can be used, and then reads the
// first sheet. An empty path only brings a message and leaves what was read before.
void ImportData::readFile()
{
    const QString path = QDir::fromNativeSeparators(path_->text().trimmed());
    if (path.isEmpty()) {
        msgbox::warning(this, kTitle, QStringLiteral("请选择要导入的文件！"));
        path_->setFocus(Qt::OtherFocusReason);
        return;
    }
    QStringList sheets;
    try {
        sheets = db::spreadsheet::sheetNames(path);
    } catch (const db::Error& e) {
        // As when a file cannot be read: what an earlier file gave is no longer on offer, now
        // that the box names another.
        msgbox::warning(this, kTitle, e.message());
        readPath_.clear();
        sheet_->clear();
        sheet_->setEnabled(false);
        sheetData_.reset();
        plan_.reset();
        fileInfo_->setText(QStringLiteral("没有读入文件。"));
        fillMapping();
        planOutdated();
        return;
    }
    // Has to be set before readSheet(), which opens this path and not the text in the box;
    // choosing another sheet later thus stays with the same file.
    readPath_ = path;
    sheet_->clear();
    sheet_->addItems(sheets);
    sheet_->setEnabled(sheets.size() > 1);
    readSheet(0);
}

// Reads one sheet of the file in readPath_. The earlier sheet is let go first, so that after an
// error or a stop nothing of it can be imported under the new choice.
void ImportData::readSheet(int index)
{
    sheetData_.reset();
    plan_.reset();
    // Stands outside the try block so that the result outlives the progress box. It stays empty
    // after an error and also when read() gives back nothing; both end in the same "没有读入文件。".
    std::optional<db::spreadsheet::Sheet> read;
    try {
        Progress progress(this, QStringLiteral("正在读取文件……"), QFileInfo(readPath_).size() > kLargeFile);
        read = db::spreadsheet::read(readPath_, std::max(0, index), progress.callback());
    } catch (const db::Error& e) {
        msgbox::warning(this, kTitle, e.message());
    }
    if (read) {
        sheetData_ = std::move(read);
        // Names for the information line only; a separator not listed here is shown as an empty
        // name.
        static const QHash<QChar, QString> separators = {
            {u',', QStringLiteral("逗号")}, {u';', QStringLiteral("分号")}, {u'\t', QStringLiteral("制表符")}};
        const QString rows = QStringLiteral("%1列，%2行").arg(sheetData_->header.size()).arg(sheetData_->rows.size());
        fileInfo_->setText(sheetData_->format == db::spreadsheet::Format::Xlsx
                               ? QStringLiteral("XLSX工作簿，%1").arg(rows)
                               : QStringLiteral("CSV文件，%1编码，以%2分隔，%3")
                                     .arg(sheetData_->encoding, separators.value(sheetData_->separator), rows));
    } else {
        fileInfo_->setText(QStringLiteral("没有读入文件。"));
    }
    // Needed after a failure too: the lists would otherwise go on offering the columns of the
    // earlier sheet.
    fillMapping();
    planOutdated();
}

// The sheet stays as read; only the assignment of its columns is guessed anew for the other
// table's fields. Choices made by hand for the previous table are lost.
void ImportData::targetChanged()
{
    fillMapping();
    planOutdated();
}

// One row per field of the table; each list offers the file's columns, the guessed one chosen.
void ImportData::fillMapping()
{
    // While this is set, the column lists do not report changes. Whoever calls fillMapping() calls
    // planOutdated() once afterwards instead.
    filling_ = true;
    mapping_->clearContents();
    mapping_->setRowCount(0);
    if (!targets_.empty()) {
        const db::import::Target& t = target();
        const db::TableDef& def = db::schema::table(t.table);
        const QStringList header = sheetData_ ? sheetData_->header : QStringList();
        const db::import::Mapping guess = db::import::guessMapping(t, header);
        mapping_->setRowCount(def.shownFields());
        for (int f = 0; f < def.shownFields(); ++f) {
            const db::FieldDef& field = def.fields[size_t(f)];
            // The code field shows the form of its codes, the prefix and five digits, in place of
            // the general kind.
            const bool isCode = field.name == t.code->field;
            auto* name = new QTableWidgetItem(field.qname());
            mapping_->setItem(f, 0, name);
            mapping_->setItem(f, 1, new QTableWidgetItem(isCode ? QStringLiteral("%1加五位数字").arg(t.code->prefix) : kindText(field)));
            auto* list = new QComboBox(mapping_);
            list->setObjectName(QStringLiteral("map_") + field.qname());
            list->addItem(QStringLiteral("（不导入）"), -1);
            for (int c = 0; c < header.size(); ++c)
                list->addItem(db::import::columnName(header, c), c);
            // Looks for the entry by its data, not by its position: "（不导入）" comes first with -1,
            // so a guess of column 3 selects the fifth entry.
            list->setCurrentIndex(list->findData(guess[size_t(f)]));
            // Without a sheet there are no columns to choose from.
            list->setEnabled(sheetData_.has_value());
            connect(list, &QComboBox::currentIndexChanged, this, [this] {
                if (!filling_)
                    planOutdated();
            });
            mapping_->setCellWidget(f, 2, list);
        }
        mapping_->resizeRowsToContents();
    }
    filling_ = false;
}

// One number for each shown field in the order of the table: the file's column counted from 0, or
// -1 for a field that is not imported. {0, -1, 2} takes the first field from the first column,
// skips the second and takes the third from the third column.
db::import::Mapping ImportData::currentMapping() const
{
    db::import::Mapping m;
    for (int f = 0; f < mapping_->rowCount(); ++f) {
        auto* list = qobject_cast<QComboBox*>(mapping_->cellWidget(f, 2));
        m.push_back(list ? list->currentData().toInt() : -1);
    }
    return m;
}

db::import::Options ImportData::currentOptions() const
{
    db::import::Options o;
    // Position 1 is the second entry of the list, "截去多余的部分"; the order in which the constructor
    // adds them counts here.
    o.longText = longText_->currentIndex() == 1 ? db::import::LongText::Cut : db::import::LongText::Refuse;
    o.drawCodes = drawCodes_->isChecked();
    // Dates typed as text are parsed by the program's own settings, the same that shown() formats
    // them with.
    o.typedDate = [](const QString& s) { return app::Settings::instance().parseDate(s); };
    return o;
}

// Whatever the dry run showed no longer holds once the table, the file, the mapping or an option
// changes: it is cleared, and only a new one can be confirmed.
void ImportData::planOutdated()
{
    plan_.reset();
    model_->setPlan(nullptr);
    confirm_->setEnabled(false);
    // A preview needs a sheet, a box that still names its file, and a table to import into.
    preview_->setEnabled(pathIsRead() && !targets_.empty());
    if (sheetData_ && !pathIsRead())
        summary_->setText(QStringLiteral("文件框中的文件还没有读取，请按“读取文件”。"));
    else
        summary_->setText(sheetData_ ? QStringLiteral("选好各列后，请按“预览”。") : QString());
}

// Prepares the box's text just as readFile() does before comparing, so separators and outer blanks
// make no difference. The comparison is of text: another spelling of the same file counts as not
// read, and typing the old path again makes the preview available without a new reading.
bool ImportData::pathIsRead() const
{
    return sheetData_.has_value() && QDir::fromNativeSeparators(path_->text().trimmed()) == readPath_;
}

void ImportData::runPreview()
{
    if (!pathIsRead() || targets_.empty())
        return;
    const db::import::Mapping mapping = currentMapping();
    // With each field at -1 there would be nothing to take from the file, so the dry run is not
    // started.
    if (std::all_of(mapping.begin(), mapping.end(), [](int c) { return c < 0; })) {
        msgbox::warning(this, kTitle, QStringLiteral("没有一个字段选定了文件中的列，无可导入！"));
        return;
    }
    // Built in a local variable, so that an error or a stop leaves the plan on display and its
    // confirmation as they were.
    std::optional<db::import::Plan> plan;
    try {
        Progress progress(this, QStringLiteral("正在预览……"), sheetData_->rows.size() >= kLargeRows);
        plan = db::import::dryRun(store(), target(), *sheetData_, mapping, currentOptions(), progress.callback());
    } catch (const db::Error& e) {
        msgbox::warning(this, kTitle, e.message());
        return;
    }
    if (!plan)
        return; // stopped: the earlier state stays
    plan_ = std::move(plan);
    // Taken only after the move: the model keeps the address, and the local plan ends with this
    // function.
    model_->setPlan(&*plan_);
    using O = db::import::Outcome;
    summary_->setText(QStringLiteral("共%1行：添加%2，修改%3，无变化%4，拒绝%5")
                          .arg(plan_->rows.size())
                          .arg(plan_->count(O::Add))
                          .arg(plan_->count(O::Change))
                          .arg(plan_->count(O::Same))
                          .arg(plan_->count(O::Refuse)));
    // Rows without change and refused rows write nothing. A plan of 12 unchanged and 3 refused
    // rows therefore leaves the button disabled.
    confirm_->setEnabled(plan_->count(O::Add) + plan_->count(O::Change) > 0);
}

// Writes the plan exactly as previewed, without reading the file or the choices again. After a
// "no", an error or a stop, the plan and the button stay, so the user can confirm once more.
void ImportData::confirmImport()
{
    if (!plan_)
        return;
    using O = db::import::Outcome;
    const int refused = plan_->count(O::Refuse);
    QString question = QStringLiteral("确定要导入吗？\n\n将添加%1条、修改%2条%3。")
                           .arg(plan_->count(O::Add))
                           .arg(plan_->count(O::Change))
                           .arg(target().title);
    // The refused rows are mentioned only if there are some; they do not keep the others from
    // being imported.
    if (refused)
        question += QStringLiteral("\n被拒绝的%1行不会导入。").arg(refused);
    if (!msgbox::question(this, kTitle, question))
        return;
    std::optional<db::import::Written> written;
    try {
        Progress progress(this, QStringLiteral("正在导入……"), plan_->rows.size() >= kLargeRows);
        written = db::import::write(store(), *plan_, progress.callback());
    } catch (const db::Error& e) {
        msgbox::warning(this, kTitle, e.message());
        return;
    }
    // An empty result without an error means that the progress box was cancelled.
    if (!written) {
        msgbox::warning(this, kTitle, QStringLiteral("导入已取消，数据没有改动。"));
        return;
    }
    // What was shown is now written: a second confirm would find the codes taken.
    planOutdated();
    // These numbers come from the writing itself, not from the plan's counts.
    msgbox::warning(this, QStringLiteral("操作成功！"),
                    QStringLiteral("导入完毕：添加%1条，修改%2条。").arg(written->added).arg(written->changed));
}

} // namespace form
