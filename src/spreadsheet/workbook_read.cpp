// Reading a workbook: opening the package (with the checks a file from outside needs), the
// workbook's sheet list and shared strings, and the values and formats of cells.

#include "spreadsheet/workbook.h"

#include "spreadsheet/workbook_impl.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <zip.h>

#include <cstring>

using namespace workbook_xml;

namespace {

// Converts an .xls file into an .xlsx file in `folder` with LibreOffice. Throws WorkbookError
// when LibreOffice is not installed or the conversion fails.
QString convertXls(const QString &path, const QString &folder)
{
    // "soffice" is looked for first on the search path, then "libreoffice".
    QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty())
        throw WorkbookError(
            QStringLiteral("Excel 97-2003 形式（.xls）のブックは、LibreOffice がないと読めません。\r\n"
                           "テンプレートを .xlsx 形式で保存し直して選んで下さい。"));
    QProcess p;
    p.setProgram(office);
    // The -env:UserInstallation argument gives the conversion its own LibreOffice user profile,
    // placed inside the temporary folder and removed with it. The result is written into `folder`.
    p.setArguments({QStringLiteral("-env:UserInstallation=")
                        + QUrl::fromLocalFile(folder + QStringLiteral("/profile")).toString(),
                    QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                    QStringLiteral("--outdir"), folder, path});
    p.start();
    // Waits at most 180,000 ms (three minutes). A conversion still running then is killed below.
    const bool finished = p.waitForFinished(180000);
    // LibreOffice names its output after the input's complete base name: "a.b.xls" becomes
    // "a.b.xlsx" in `folder`.
    const QString result =
        folder + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral(".xlsx");
    // Success needs both exit code 0 and the expected file. A timeout, a failed run or a missing
    // file all give the same message.
    if (!finished || p.exitCode() != 0 || !QFileInfo::exists(result)) {
        if (!finished)
            p.kill();
        throw WorkbookError(
            QStringLiteral("ブック「%1」を .xlsx 形式に変換できませんでした。").arg(QFileInfo(path).fileName()));
    }
    return result;
}

// A compound file (the container of Office's binary formats) is either a workbook saved with a
// password (its parts encrypted inside), an Excel 97-2003 workbook (.xls, perhaps renamed), or
// something else of Office's. The directory names its streams in UTF-16.
enum class CompoundKind { NotCompound, Encrypted, OldWorkbook, Other };

CompoundKind compoundKind(const QByteArray &bytes)
{
    // The eight-byte signature that begins every compound file. Bytes without it go on to be tried
    // as a zip package.
    static const QByteArray magic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (!bytes.startsWith(magic))
        return CompoundKind::NotCompound;
    // Stream names are compared as little-endian UTF-16, each ASCII letter followed by a zero
    // byte. The search runs over the file's raw bytes, not a parsed directory.
    auto utf16 = [](const char *name) {
        QByteArray b;
        for (; *name; ++name)
            b.append(*name).append('\0');
        return b;
    };
    // Encryption is checked first, because an encrypted workbook is itself a compound file and
    // must be reported as protected.
    if (bytes.contains(utf16("EncryptedPackage")))
        return CompoundKind::Encrypted;
    if (bytes.contains(utf16("Workbook")) || bytes.contains(utf16("Book")))
        return CompoundKind::OldWorkbook;
    return CompoundKind::Other;
}

QString oldWorkbookMessage(const QString &fileName)
{
    return QStringLiteral("ファイル「%1」は、名前は .xlsx ですが、中身は Excel 97-2003 形式（.xls）のブックです。")
        .arg(fileName);
}

// The style index of a cell is its own "s" (0 when absent). A cell not yet written takes its row's
// or column's default.
int cellStyle(Workbook::Impl &d, int sheet, int row, int column)
{
    pugi::xml_node root = d.sheetRoot(sheet);
    pugi::xml_node c = findCell(findRow(root.child("sheetData"), row), column);
    if (c)
        return c.attribute("s").as_int();
    return defaultCellStyle(root, findRow(root.child("sheetData"), row), column);
}

}  // namespace

std::unique_ptr<Workbook> Workbook::open(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw WorkbookError(QStringLiteral("ファイル「%1」が見つかりません。").arg(path));
    // The suffix test ignores case, so ".XLS" takes this path too.
    if (info.suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0) {
        // The old binary format is read through LibreOffice's conversion; the converted copy
        // lives only as long as reading it takes.
        QTemporaryDir folder;
        if (!folder.isValid())
            throw WorkbookError(QStringLiteral("一時フォルダーを作れませんでした。"));
        // The recursive open reads the converted .xlsx before `folder` and its file are removed at
        // the end of this block. Messages then name the original file.
        std::unique_ptr<Workbook> book = open(convertXls(path, folder.path()));
        book->d->fileName = info.fileName();
        return book;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw WorkbookError(QStringLiteral("ファイル「%1」を読めません。\r\n%2").arg(path, file.errorString()));
    // A template is a few hundred kilobytes; a file far larger is no template.
    if (file.size() > MaxPackageBytes)
        throw WorkbookError(
            QStringLiteral("ファイル「%1」は大きすぎるため、ひな形のブックとして読みません（%2 MB まで）。")
                .arg(info.fileName())
                .arg(MaxPackageBytes >> 20));
    // The whole file is read into memory, which the size check above bounds.
    const QByteArray bytes = file.readAll();
    if (compoundKind(bytes) == CompoundKind::OldWorkbook) {
        // An .xls renamed: read as an .xls is, or told what it is.
        QTemporaryDir folder;
        if (!folder.isValid())
            throw WorkbookError(QStringLiteral("一時フォルダーを作れませんでした。"));
        // The copy gets an .xls suffix so that the recursive open takes the conversion path above.
        const QString copy = folder.filePath(info.completeBaseName() + QStringLiteral(".xls"));
        std::unique_ptr<Workbook> book;
        try {
            if (!QFile::copy(path, copy))
                throw WorkbookError(QStringLiteral("ファイル「%1」を読めません。").arg(path));
            book = open(copy);
        } catch (const WorkbookError &e) {
            // Any failure on that path (no LibreOffice, a failed conversion, a fault in the
            // converted workbook) is reported after a line saying the file is really an .xls.
            throw WorkbookError(oldWorkbookMessage(info.fileName()) + QStringLiteral("\r\n") + e.message());
        }
        book->d->fileName = info.fileName();
        return book;
    }
    return openData(bytes, info.fileName());
}

std::unique_ptr<Workbook> Workbook::openData(const QByteArray &bytes, const QString &fileName)
{
    // A workbook saved with a password is an encrypted compound file, not a zip package; so is
    // the old binary format.
    switch (compoundKind(bytes)) {
    case CompoundKind::Encrypted:
        throw WorkbookError(QStringLiteral("ブック「%1」はパスワードで保護されているため読めません。\r\n"
                                           "パスワードを外して保存したブックを選んで下さい。")
                                .arg(fileName));
    case CompoundKind::OldWorkbook:
        throw WorkbookError(oldWorkbookMessage(fileName)
                            + QStringLiteral("\r\nテンプレートを .xlsx 形式で保存し直して選んで下さい。"));
    case CompoundKind::Other:
        throw WorkbookError(
            QStringLiteral("選択したファイル「%1」はExcelブック（.xlsx）として開けません。").arg(fileName));
    // Only a file that is not a compound file goes on to be read as a zip package.
    case CompoundKind::NotCompound:
        break;
    }
    zip_error_t zipError;
    zip_error_init(&zipError);
    // With freep 0 the source reads straight from `bytes` without taking ownership, so `bytes`
    // must stay alive as long as `zip` is used.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &zipError);
    // ZIP_CHECKCONS makes libzip check the archive's consistency on open, so a damaged directory
    // fails here.
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zipError) : nullptr;
    zip_error_fini(&zipError);
    if (!zip) {
        // When opening fails, freeing the source is still this function's job. Once the zip is
        // open, zip_discard frees the source along with it.
        if (source)
            zip_source_free(source);
        throw WorkbookError(
            QStringLiteral("選択したファイル「%1」はExcelブック（.xlsx）として開けません。").arg(fileName));
    }
    std::unique_ptr<Workbook> book(new Workbook);
    book->d->fileName = fileName;
    const QString damaged = QStringLiteral("ブック「%1」が壊れているため読めません。").arg(fileName);
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    qint64 expanded = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)
            || !(st.valid & ZIP_STAT_NAME)) {
            zip_discard(zip);
            throw WorkbookError(damaged);
        }
        const QString name = QString::fromUtf8(st.name);
        // Part names are paths inside the package only: one that climbs out of it or starts at the
        // root is not what a spreadsheet program writes.
        if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
            || name.contains(QLatin1Char(':'))
            || name.split(QRegularExpression(QStringLiteral("[/\\\\]"))).contains(QStringLiteral(".."))) {
            zip_discard(zip);
            throw WorkbookError(QStringLiteral("ブック「%1」の中に正しくない部品名（%2）があるため読みません。")
                                    .arg(fileName, name));
        }
        // The expanded size is capped before anything is expanded: a small file whose parts
        // expand a thousandfold is refused instead of filling the memory.
        expanded += qint64(st.size);
        // Each part and the running total are capped at MaxExpandedBytes (100 MB). Directory
        // entries are counted before they are skipped.
        if (st.size > zip_uint64_t(MaxExpandedBytes) || expanded > MaxExpandedBytes) {
            zip_discard(zip);
            throw WorkbookError(QStringLiteral("ブック「%1」は展開すると大きすぎるため読みません（%2 MB まで）。")
                                    .arg(fileName)
                                    .arg(MaxExpandedBytes >> 20));
        }
        // Directory entries hold no data and become no part.
        if (name.endsWith(QLatin1Char('/')))
            continue;
        // The buffer is sized from the directory entry, which the cap above bounds.
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *f = zip_fopen_index(zip, zip_uint64_t(i), 0);
        bool ok = f != nullptr;
        if (f) {
            // Reads at most the size the directory states; a part that expands further fails its check.
            ok = zip_fread(f, data.data(), st.size) == zip_int64_t(st.size);
            char extra;
            // One more read must return nothing, so a part holding more than its stated size is
            // refused as damaged.
            ok = ok && zip_fread(f, &extra, 1) == 0;
            // The file is closed in every case, and a failed close also counts as damage.
            ok = zip_fclose(f) == 0 && ok;
        }
        if (!ok) {
            zip_discard(zip);
            throw WorkbookError(damaged);
        }
        book->d->addPart(name, data);
    }
    zip_discard(zip);
    // Macros cannot go along into a file saved as .xlsx, and a copy without them would not be
    // what the template's author made: such a template is refused, and the message says so.
    for (const Impl::Part &part : book->d->parts)
        if (part.name.endsWith(QLatin1String("vbaProject.bin"), Qt::CaseInsensitive)
            || (part.name == QLatin1String("[Content_Types].xml") && part.data.contains("macroEnabled")))
            throw WorkbookError(
                QStringLiteral(
                    "ブック「%1」はマクロを含むブック（.xlsm）です。マクロは書き出すブックに残せないため、"
                    "ひな形には使えません。\r\nマクロのない Excel "
                    "ブック（.xlsx）として保存したものを選んで下さい。")
                    .arg(fileName));
    // Every package needs these two parts. The workbook part itself is checked in load.
    if (!book->d->hasPart(QStringLiteral("[Content_Types].xml"))
        || !book->d->hasPart(QStringLiteral("_rels/.rels")))
        throw WorkbookError(
            QStringLiteral("選択したファイル「%1」はExcelブックの形式になっていません。").arg(fileName));
    book->d->load();
    return book;
}

void Workbook::Impl::load()
{
    // If there are several officeDocument relationships, the last one read is the one kept.
    workbookPart = QString();
    for (pugi::xml_node r : xml(QStringLiteral("_rels/.rels")).document_element().children("Relationship"))
        if (endsWith(r.attribute("Type").value(), "/officeDocument"))
            workbookPart = resolveTarget(QString(), attr(r, "Target"));
    if (workbookPart.isEmpty() || !hasPart(workbookPart))
        throw WorkbookError(
            QStringLiteral("選択したファイル「%1」はExcelブックの形式になっていません。").arg(fileName));
    pugi::xml_node wb = xml(workbookPart).document_element();
    pugi::xml_node rels = relationships(workbookPart);
    for (pugi::xml_node s : wb.child("sheets").children("sheet")) {
        QString rid;
        // The relationship id is the attribute whose name ends in ":id", whatever its namespace
        // prefix.
        for (pugi::xml_attribute a : s.attributes())
            if (endsWith(a.name(), ":id"))
                rid = qs(a.value());
        QString target;
        bool worksheet = false;
        // A sheet whose id names no relationship, or names one that is not a worksheet, keeps an
        // empty part, and sheetRoot refuses it as damaged.
        for (pugi::xml_node r : rels.children("Relationship"))
            if (attr(r, "Id") == rid) {
                target = resolveTarget(workbookPart, attr(r, "Target"));
                worksheet = endsWith(r.attribute("Type").value(), "/worksheet");
            }
        // Chart sheets and dialog sheets are listed but cannot be filled.
        sheets.push_back(Sheet{attr(s, "name"), worksheet ? target : QString(), false});
    }
    stylesPart = relationshipTarget(workbookPart, "/styles");
    const QString sst = relationshipTarget(workbookPart, "/sharedStrings");
    // Strings are kept in file order, so a cell's t="s" value is a direct index into
    // sharedStrings.
    if (!sst.isEmpty() && hasPart(sst))
        for (pugi::xml_node si : xml(sst).document_element().children("si"))
            sharedStrings.push_back(stringItemText(si));
}

pugi::xml_node Workbook::Impl::sheetRoot(int index)
{
    Sheet &s = sheets.at(size_t(index));
    const QString damaged =
        QStringLiteral("ブック「%1」のシート「%2」のデータが壊れているため読めません。").arg(fileName, s.name);
    // A chart or dialog sheet has no part and gets the same message as a damaged sheet.
    if (s.part.isEmpty() || !hasPart(s.part))
        throw WorkbookError(damaged);
    pugi::xml_node root = xml(s.part, damaged).document_element();
    // Preparation rewrites the parsed XML in place, so it runs once per sheet. Later calls get the
    // prepared tree.
    if (!s.prepared) {
        if (!root.child("sheetData"))
            throw WorkbookError(damaged);
        prepareSheet(root, damaged,
                     QStringLiteral("ブック「%1」のシート「%2」は行が多すぎるため（%3 行まで）読みません。")
                         .arg(fileName, s.name)
                         .arg(MaxFilledRows));
        s.prepared = true;
    }
    return root;
}

void Workbook::Impl::prepareSheet(pugi::xml_node root, const QString &damaged, const QString &tooLong)
{
    int lastRow = 0, rowCount = 0;
    struct Master {
        QString text;
        int row, column;
    };
    std::map<QString, Master> masters;
    for (pugi::xml_node row : root.child("sheetData").children("row")) {
        // A row without "r" follows the previous one: after row 4 it is row 5.
        const int r = row.attribute("r") ? row.attribute("r").as_int() : lastRow + 1;
        // Row numbers must rise strictly and stay within the sheet. A repeated or backwards row
        // number counts as damage.
        if (r <= lastRow || r > MaxSheetRows)
            throw WorkbookError(damaged);
        // The limit counts the rows present in the file, not the highest row number, so a sheet
        // holding only rows 1 and 1,000,000 passes.
        if (++rowCount > MaxFilledRows)
            throw WorkbookError(tooLong);
        // Written back so that later lookups by reference find every row.
        setAttr(row, "r", r);
        lastRow = r;
        int lastColumn = 0;
        for (pugi::xml_node c : row.children("c")) {
            // A cell without "r" takes the next column of its row. A cell with "r" must lie in
            // this row.
            int cr = r, cc = lastColumn + 1;
            if (c.attribute("r") && (!parseCellName(attr(c, "r"), &cr, &cc) || cr != r))
                throw WorkbookError(damaged);
            if (cc <= lastColumn || cc > MaxSheetColumns)
                throw WorkbookError(damaged);
            // Rewritten through cellName, so a lowercase "b3" is stored as "B3".
            setAttr(c, "r", cellName(r, cc));
            lastColumn = cc;
            pugi::xml_node f = c.child("f");
            // Only a shared formula's master carries "ref" and the formula text. It is kept under
            // its "si" group number.
            if (f && std::strcmp(f.attribute("t").value(), "shared") == 0 && f.attribute("ref") && *f.text().get())
                masters[attr(f, "si")] = Master{qs(f.text().get()), r, cc};
        }
    }
    // The second pass needs every master, wherever it lies in the sheet, before any member can be
    // rewritten.
    for (pugi::xml_node row : root.child("sheetData").children("row"))
        for (pugi::xml_node c : row.children("c")) {
            pugi::xml_node f = c.child("f");
            if (!f || std::strcmp(f.attribute("t").value(), "shared") != 0)
                continue;
            int r = 0, cc = 0;
            // The first pass wrote this "r" in a form parseCellName reads.
            parseCellName(attr(c, "r"), &r, &cc);
            auto m = masters.find(attr(f, "si"));
            if (m == masters.end()) {
                c.remove_child(f);  // a shared formula without its master: keep the value
                continue;
            }
            // Example: master B2 with "A2*2" and a member at D5 give offsets of 3 rows and 2
            // columns, so the member gets "C5*2". The master gets offsets 0 and keeps its text.
            const QString text = translateFormula(m->second.text, r - m->second.row, cc - m->second.column);
            // The formula no longer belongs to a group, so its cell can be copied or moved alone.
            f.remove_attribute("t");
            f.remove_attribute("ref");
            f.remove_attribute("si");
            f.text().set(utf8(text).constData());
        }
}

// ---------------------------------------------------------------------------------------------
// Cells

QString Worksheet::name() const
{
    return book_->d->sheets.at(size_t(index_)).name;
}

CellValue Worksheet::value(int row, int column) const
{
    pugi::xml_node root = book_->d->sheetRoot(index_);
    pugi::xml_node c = findCell(findRow(root.child("sheetData"), row), column);
    CellValue v;
    if (!c)
        return v;
    // A missing "t" reads as empty and falls through to the number case below.
    const std::string t = c.attribute("t").value();
    const QString raw = qs(c.child("v").text().get());
    // Inline strings are checked before the <v> test, because they carry their text in <is>, not
    // <v>.
    if (t == "inlineStr") {
        v.kind = CellValue::Text;
        v.text = stringItemText(c.child("is"));
        return v;
    }
    if (!c.child("v"))
        return v;
    if (t == "s") {
        bool ok = false;
        const int index = raw.trimmed().toInt(&ok);
        const auto &strings = book_->d->sharedStrings;
        // An index that is not a number, or lies outside the list, gives Null rather than an empty
        // cell.
        if (!ok || index < 0 || size_t(index) >= strings.size()) {
            v.kind = CellValue::Null;
            return v;
        }
        v.kind = CellValue::Text;
        v.text = strings.at(size_t(index));
    } else if (t == "str") {
        v.kind = CellValue::Text;
        v.text = raw;
    } else if (t == "b") {
        v.kind = CellValue::Boolean;
        // Any value other than "1" reads as false.
        v.number = raw.trimmed() == QLatin1String("1") ? 1 : 0;
    } else if (t == "e") {
        v.kind = CellValue::Error;
        v.text = raw;
    } else {
        // An empty or blank <v> is an empty cell, while text that is not a number is Null.
        if (raw.trimmed().isEmpty())
            return v;
        bool ok = false;
        v.number = raw.trimmed().toDouble(&ok);
        v.kind = ok ? CellValue::Number : CellValue::Null;
    }
    return v;
}

QString Worksheet::formula(int row, int column) const
{
    pugi::xml_node root = book_->d->sheetRoot(index_);
    pugi::xml_node c = findCell(findRow(root.child("sheetData"), row), column);
    // A missing cell or formula gives null nodes, whose text is empty.
    return qs(c.child("f").text().get());
}

int Worksheet::fillIndex(int row, int column) const
{
    Workbook::Impl &d = *book_->d;
    // The cell's format names a fill. An unset fillId reads as 0.
    const int fillId = d.xf(cellStyle(d, index_, row, column)).attribute("fillId").as_int();
    pugi::xml_node pattern = Workbook::Impl::nth(d.styles().child("fills"), "fill", fillId).child("patternFill");
    if (std::strcmp(pattern.attribute("patternType").value(), "solid") != 0)
        return -1;
    pugi::xml_attribute indexed = pattern.child("fgColor").attribute("indexed");
    // Stored indexed colours 8..63 map to colour indexes 1..56, so indexed 42 gives 35 (light
    // green).
    const int index = indexed ? indexed.as_int() - PaletteOffset : -1;
    // A solid fill outside the palette gives -1. That covers one of the fixed first colours and a
    // colour without "indexed".
    return index >= 1 && index <= PaletteSize ? index : -1;
}

QString Worksheet::numberFormat(int row, int column) const
{
    Workbook::Impl &d = *book_->d;
    return d.numberFormatCode(d.xf(cellStyle(d, index_, row, column)).attribute("numFmtId").as_int());
}

int Worksheet::fontId(int row, int column) const
{
    Workbook::Impl &d = *book_->d;
    return d.xf(cellStyle(d, index_, row, column)).attribute("fontId").as_int();
}

int Worksheet::borderId(int row, int column) const
{
    Workbook::Impl &d = *book_->d;
    return d.xf(cellStyle(d, index_, row, column)).attribute("borderId").as_int();
}

double Worksheet::rowHeight(int row) const
{
    pugi::xml_node r = findRow(book_->d->sheetRoot(index_).child("sheetData"), row);
    // A missing row, or one without "ht", gives 0.
    return r.attribute("ht").as_double();
}

QStringList Worksheet::mergedRanges() const
{
    QStringList out;
    // A sheet without mergeCells gives an empty list.
    for (pugi::xml_node m : book_->d->sheetRoot(index_).child("mergeCells").children("mergeCell"))
        out << attr(m, "ref");
    return out;
}
