/*
 * Streams rows out of a RowSource into a CSV file or an XLSX workbook. exportRows picks the
 * writer; both writers read blocks from the count of rows done so far, report progress after each
 * block and take a short block as the end. Neither writes straight to the target path: CSV goes
 * through QSaveFile, the workbook through a temporary file in the same folder that is renamed
 * last, so a stop or an exception on the way leaves an earlier file as it was. A failure to write
 * is thrown as ExportError with the path in its message.
 */
#include "report/export.h"

#include "report/rowsource.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>

namespace report {

namespace {

// A block with fewer rows than this ends the export, so a RowSource must fill the block while that
// many rows remain; a short one in the middle would cut the file without an error. Exactly 4096
// rows cost a second read, which comes back empty.
constexpr int kBlockRows = 4096;

QString problem(const QString& path, const QString& what)
{
    return QStringLiteral("文件 %1 未能写入：%2。").arg(QDir::toNativeSeparators(path), what);
}

// A sheet's name: at most 31 characters, none of []:*?/\ .
QString sheetName(const QString& title, int sheet)
{
    QString name = title.isEmpty() ? QStringLiteral("数据") : title;
    for (QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        name.replace(bad, u'_');
    const QString suffix = sheet > 1 ? QStringLiteral(" (%1)").arg(sheet) : QString();
    // The title is cut, not the suffix, so that the sheets of one long title keep different names:
    // for sheet 2 the suffix " (2)" takes 4 characters and leaves 27 for the title.
    return name.left(31 - int(suffix.size())) + suffix;
}

bool exportCsv(const ExportTable& t, RowSource& rows, const QString& path, const Progress& progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ExportError(problem(path, QStringLiteral("无法建立文件（文件夹不存在，或没有写入的权限）")));
    // The source is asked for its size only when there is a callback to tell; -1 stands for a
    // total it does not know.
    const qint64 total = progress ? rows.size().value_or(-1) : -1;
    QByteArray out;
    out.reserve(1 << 20);
    out.append("\xEF\xBB\xBF");
    QStringList heads;
    for (const ExportColumn& c : t.columns)
        heads << csvText(c.heading);
    out.append(heads.join(u',').toUtf8()).append("\r\n");
    qint64 done = 0;
    auto flush = [&] {
        // A short write and the -1 of a failed one both differ from the size, so one comparison
        // catches both.
        if (file.write(out) != out.size())
            throw ExportError(problem(path, QStringLiteral("写入失败（磁盘可能已满）")));
        out.clear();
    };
    while (true) {
        const std::vector<db::Row> block = rows.read(done, kBlockRows);
        for (const db::Row& r : block) {
            QString line;
            for (size_t i = 0; i < t.columns.size(); ++i) {
                if (i)
                    line += u',';
                const ExportColumn& c = t.columns[i];
                const db::Value& v = r.at(c.field);
                // Only texts go through csvText. A number with a leading minus would get an
                // apostrophe there and stop being a number.
                if (auto* s = std::get_if<QString>(&v))
                    line += csvText(*s);
                else if (auto* n = std::get_if<db::Fixed2>(&v))
                    line += n->toString();
                else if (auto* d = std::get_if<QDate>(&v))
                    line += d->isValid() ? d->toString(Qt::ISODate) : QString();
                else
                    line += std::get<bool>(v) ? QStringLiteral("是") : QStringLiteral("否");
            }
            out.append(line.toUtf8()).append("\r\n");
        }
        done += qint64(block.size());
        if (out.size() > (1 << 20))
            flush();
        // Progress is told before the test for the end, so a stop asked for at the last block
        // still drops the whole file.
        if (progress && !progress(done, total)) {
            file.cancelWriting();
            return false;
        }
        if (int(block.size()) < kBlockRows)
            break;
    }
    flush();
    if (!file.commit())
        throw ExportError(problem(path, QStringLiteral("写入失败（磁盘可能已满）")));
    return true;
}

// A text as a workbook holds it. The library writes a character XML cannot hold as _xHHHH_, which a
// spreadsheet program reads back as that character; a text that itself reads _xHHHH_ has its "_"
// written so too (_x005F_), or it would be read back as the character.
QByteArray workbookText(const QString& s)
{
    if (!s.contains(QLatin1String("_x")))
        return s.toUtf8();
    auto hex = [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); };
    QString out;
    out.reserve(s.size() + 7);
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The pattern is seven characters, s[i] to s[i + 6]. "_x0041_" becomes "_x005F_x0041_":
        // the six characters added and the text's own "_" make up the escape. As i moves on by
        // one, an "_" that closes one match can open the next.
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_' && hex(s[i + 2]) && hex(s[i + 3]) && hex(s[i + 4])
            && hex(s[i + 5]))
            out += QLatin1String("_x005F");
        out += s[i];
    }
    return out.toUtf8();
}

// The workbook is written beside its place under a name of its own and renamed over it at the end.
class Workbook {
public:
    Workbook(const QString& path, const ExportTable& t) : path_(path), t_(t)
    {
        // This file only claims a free name, in the target's own folder so that the final rename
        // stays within one file system. It must outlive this object, since the library writes to
        // that name later; hence no automatic removal.
        QTemporaryFile reserve(QDir(QFileInfo(path).absolutePath()).filePath(QStringLiteral(".%1.XXXXXX").arg(QFileInfo(path).fileName())));
        reserve.setAutoRemove(false);
        if (!reserve.open())
            throw ExportError(problem(path, QStringLiteral("无法建立文件（文件夹不存在，或没有写入的权限）")));
        temp_ = reserve.fileName();
        reserve.close();
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.use_zip64 = LXW_FALSE; // each sheet stays well under the 4 GB of a plain zip entry, and every program reads it
        wb_ = workbook_new_opt(QFile::encodeName(temp_).constData(), &options);
        if (!wb_) {
            // The destructor does not run for a constructor that throws, so the file is removed
            // here.
            QFile::remove(temp_);
            throw ExportError(problem(path, QStringLiteral("无法建立文件")));
        }
        head_ = workbook_add_format(wb_);
        format_set_bold(head_);
        format_set_bg_color(head_, 0xE8E8E8);
        format_set_border(head_, LXW_BORDER_THIN);
        format_set_align(head_, LXW_ALIGN_CENTER);
        number_ = workbook_add_format(wb_);
        format_set_num_format(number_, "#,##0.00");
        date_ = workbook_add_format(wb_);
        format_set_num_format(date_, "yyyy-mm-dd");
    }

    ~Workbook()
    {
        // Both members are still set only when finish() did not get through; the workbook is then
        // freed without being assembled and its temporary file goes too.
        if (wb_)
            lxw_workbook_free(wb_);
        if (!temp_.isEmpty())
            QFile::remove(temp_);
    }

    void newSheet()
    {
        // Looks at the sheet being left while ws_ still points to it; before the first sheet there
        // is nothing to look at.
        checkWritten();
        ++sheets_;
        const QByteArray name = sheetName(t_.title, sheets_).toUtf8();
        ws_ = workbook_add_worksheet(wb_, name.constData());
        if (!ws_)
            throw ExportError(problem(path_, QStringLiteral("无法建立工作表")));
        for (size_t i = 0; i < t_.columns.size(); ++i) {
            const ExportColumn& c = t_.columns[i];
            worksheet_set_column(ws_, lxw_col_t(i), lxw_col_t(i), c.width, nullptr);
        }
        for (size_t i = 0; i < t_.columns.size(); ++i)
            cell(worksheet_write_string(ws_, 0, lxw_col_t(i), workbookText(t_.columns[i].heading).constData(), head_));
        worksheet_freeze_panes(ws_, 1, 0);
        // Row 0 holds the headings, so row_ is both the next row to write and the number of rows
        // filled, headings included.
        row_ = 1;
    }

    lxw_row_t row() const { return row_; }

    void write(const db::Row& r)
    {
        for (size_t i = 0; i < t_.columns.size(); ++i) {
            const ExportColumn& c = t_.columns[i];
            const lxw_col_t col = lxw_col_t(i);
            const db::Value& v = r.at(c.field);
            if (auto* s = std::get_if<QString>(&v)) {
                if (!s->isEmpty())
                    cell(worksheet_write_string(ws_, row_, col, workbookText(*s).constData(), nullptr));
            } else if (auto* n = std::get_if<db::Fixed2>(&v)) {
                cell(worksheet_write_number(ws_, row_, col, double(n->cents()) / 100.0, number_));
            } else if (auto* d = std::get_if<QDate>(&v)) {
                if (d->isValid()) {
                    lxw_datetime dt{d->year(), d->month(), d->day(), 0, 0, 0};
                    cell(worksheet_write_datetime(ws_, row_, col, &dt, date_));
                }
            } else {
                cell(worksheet_write_boolean(ws_, row_, col, std::get<bool>(v) ? 1 : 0, nullptr));
            }
        }
        ++row_;
    }

    // In constant_memory mode each sheet's rows go to a temporary file as they are written, and the
    // library does not look whether those writes succeeded: a full disk would give a workbook with
    // its rows cut short and no error. So the file is looked at here, after each block of rows.
    void checkWritten()
    {
        if (!ws_ || !ws_->optimize_tmpfile)
            return;
        // The flush makes buffered bytes meet the disk now; ferror also tells of an earlier write
        // that failed and that a later flush would not report.
        if (std::fflush(ws_->optimize_tmpfile) != 0 || std::ferror(ws_->optimize_tmpfile))
            throw ExportError(problem(path_, QStringLiteral("写入失败（磁盘可能已满）")));
    }

    void finish()
    {
        checkWritten();
        const lxw_error e = workbook_close(wb_);
        // workbook_close frees the workbook even when it fails, so the pointer is dropped before
        // the throw; the destructor would otherwise free it again.
        wb_ = nullptr;
        if (e != LXW_NO_ERROR)
            throw ExportError(problem(path_, QStringLiteral("写入失败（磁盘可能已满）")));
        std::error_code ec;
        // This rename replaces an existing file, which QFile::rename refuses to do.
        std::filesystem::rename(QFile::encodeName(temp_).toStdString(), QFile::encodeName(path_).toStdString(), ec);
        if (ec)
            throw ExportError(problem(path_, QStringLiteral("无法替换原有的文件")));
        temp_.clear();
    }

private:
    void cell(lxw_error e)
    {
        if (e != LXW_NO_ERROR)
            throw ExportError(problem(path_, QStringLiteral("写入失败（磁盘可能已满）")));
    }

    QString path_;
    // Held by reference: the table must outlive the workbook.
    const ExportTable& t_;
    QString temp_;
    lxw_workbook* wb_ = nullptr;
    lxw_worksheet* ws_ = nullptr;
    lxw_format* head_ = nullptr;
    lxw_format* number_ = nullptr;
    lxw_format* date_ = nullptr;
    lxw_row_t row_ = 0;
    int sheets_ = 0;
};

bool exportXlsx(const ExportTable& t, RowSource& rows, const QString& path, const Progress& progress, qint64 sheetRows)
{
    Workbook wb(path, t);
    const qint64 total = progress ? rows.size().value_or(-1) : -1;
    // Made before the first read, so that a source without rows still gives a sheet with its
    // headings.
    wb.newSheet();
    qint64 done = 0;
    while (true) {
        const std::vector<db::Row> block = rows.read(done, kBlockRows);
        for (const db::Row& r : block) {
            // Asked before a row is written, so a sheet is opened only for a row that needs it:
            // with sheetRows 3, two rows fill the first sheet and the third opens the next.
            if (qint64(wb.row()) >= sheetRows)
                wb.newSheet();
            wb.write(r);
        }
        wb.checkWritten();
        done += qint64(block.size());
        if (progress && !progress(done, total))
            return false;
        if (int(block.size()) < kBlockRows)
            break;
    }
    wb.finish();
    return true;
}

} // namespace

ExportTable ExportTable::of(const db::TableDef& table, const QString& title)
{
    ExportTable t;
    t.title = title;
    for (int i = 0; i < table.shownFields(); ++i) {
        const db::FieldDef& f = table.fields[size_t(i)];
        ExportColumn c;
        c.heading = f.qname();
        c.field = i;
        c.kind = f.kind;
        // Wide enough for the heading (a Chinese character takes two places) and most values.
        const int heading = int(c.heading.size()) * 2 + 2;
        const int value = f.kind == db::Kind::Text ? std::min(f.width, 36) + 2 : f.kind == db::Kind::Logical ? 6 : 13;
        c.width = std::max(heading, value);
        t.columns.push_back(c);
    }
    return t;
}

QString csvText(const QString& text)
{
    QString s = text;
    // The apostrophe goes on before the test for quoting and so lands inside the quotes: =1,2
    // becomes "'=1,2".
    if (!s.isEmpty() && (s[0] == u'=' || s[0] == u'+' || s[0] == u'-' || s[0] == u'@'))
        s.prepend(u'\'');
    if (s.contains(u',') || s.contains(u'"') || s.contains(u'\n') || s.contains(u'\r')) {
        // Inner quotes are doubled before the outer ones are added, or the outer ones would be
        // doubled as well.
        s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        s = u'"' + s + u'"';
    }
    return s;
}

bool exportRows(const ExportTable& table, RowSource& rows, const QString& path, ExportFormat format,
                const Progress& progress, qint64 sheetRows)
{
    // A sheet needs its heading and at least one row; with a limit of 1 the first sheet would be
    // left with headings only.
    return format == ExportFormat::Csv ? exportCsv(table, rows, path, progress)
                                       : exportXlsx(table, rows, path, progress, std::max<qint64>(2, sheetRows));
}

} // namespace report
