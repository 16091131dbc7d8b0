/*
 * The photo tab of a report: a list of one report's photos with buttons to add, paste, reorder,
 * delete, print and export them. Each list item holds only a hash, and photos_ maps that hash to
 * the full ReportPhoto. load() fills both from the database. Later edits by the user change both
 * and set changed_, and photos that were stored and then deleted wait in removed_ so that
 * photosToSave() can return them flagged. markSaved() is meant to follow a successful save, after
 * which bytesOf() reads photo bytes from the database.
 */
#include "reports/photo_page.h"

#include "common/clock.h"
#include "common/prompter.h"
#include "common/window_helpers.h"
#include "db/db.h"
#include "db/photo_schema.h"
#include "reports/photo_actions.h"
#include "reports/photo_viewer.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The item carries only the hash; the ReportPhoto is looked up in photos_ by it, so reordering
// moves just the item.
constexpr int HashRole = Qt::UserRole;
// Holds the time text already formatted by photoTimeText, for the delegate's second line.
constexpr int TimeRole = Qt::UserRole + 1;

// Shows the caption with the time taken on a second line; editing edits the caption alone.
class PhotoItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The item's own text stays the bare caption, so editing and photos() see only the caption;
    // only the drawn text is changed here.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString caption = index.data(Qt::DisplayRole).toString();
        // An empty caption shows a placeholder; QChar::LineSeparator starts the time on a new line
        // within the one item text.
        option->text = (caption.isEmpty() ? QStringLiteral("（説明なし）") : caption) + QChar(QChar::LineSeparator)
                       + index.data(TimeRole).toString();
    }
};

// Only local files count; other URLs are skipped, and a null or file-less mime gives an empty
// list, which callers read as "no files here".
QStringList localFiles(const QMimeData *mime)
{
    QStringList files;
    if (mime && mime->hasUrls())
        for (const QUrl &url : mime->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}
}  // namespace

// facts_ is called at print or export time, so those see the report's facts as they are then.
PhotoPage::PhotoPage(QSqlDatabase db, Prompter &prompter, std::function<PhotoReportFacts()> facts, QWidget *parent)
    : QWidget(parent), db_(std::move(db)), prompter_(prompter), facts_(std::move(facts))
{
    setObjectName(QStringLiteral("tab_Photos"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(4, 4, 4, 4);
    lv_Photos = new QListWidget(this);
    lv_Photos->setObjectName(QStringLiteral("lv_Photos"));
    lv_Photos->setAccessibleName(QStringLiteral("写真の一覧"));
    lv_Photos->setViewMode(QListView::ListMode);
    // Icons are half a thumbnail's side: 240 / 2 = 120 pixels.
    lv_Photos->setIconSize(QSize(ThumbnailSide / 2, ThumbnailSide / 2));
    lv_Photos->setSpacing(2);
    lv_Photos->setWordWrap(true);
    lv_Photos->setSelectionMode(QAbstractItemView::SingleSelection);
    // InternalMove lets a drag only reorder items; files dragged in from outside are handled in
    // eventFilter.
    lv_Photos->setDragDropMode(QAbstractItemView::InternalMove);
    lv_Photos->setDefaultDropAction(Qt::MoveAction);
    // Editing starts by the platform's edit key or a click on an already selected item, leaving
    // double-click free for the large view.
    lv_Photos->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    lv_Photos->setItemDelegate(new PhotoItemDelegate(lv_Photos));
    // The viewport receives the drag and drop events, the list itself the key presses; eventFilter
    // handles both.
    lv_Photos->viewport()->installEventFilter(this);
    lv_Photos->installEventFilter(this);
    h->addWidget(lv_Photos, 1);

    auto *side = new QVBoxLayout;
    auto button = [&](const char *name, const QString &caption) {
        QPushButton *b = windowButton(name, caption, this);
        side->addWidget(b);
        return b;
    };
    bt_PhotoAdd = button("bt_PhotoAdd", QStringLiteral("写真の追加"));
    bt_PhotoPaste = button("bt_PhotoPaste", QStringLiteral("貼り付け"));
    bt_PhotoUp = button("bt_PhotoUp", QStringLiteral("上へ"));
    bt_PhotoDown = button("bt_PhotoDown", QStringLiteral("下へ"));
    bt_PhotoDelete = button("bt_PhotoDelete", QStringLiteral("写真の削除"));
    side->addSpacing(12);
    bt_PhotoSheet = button("bt_PhotoSheet", QStringLiteral("写真帳印刷"));
    bt_PhotoExport = button("bt_PhotoExport", QStringLiteral("フォルダへ出力"));
    side->addStretch(1);
    lb_PhotoCount = new QLabel(this);
    lb_PhotoCount->setObjectName(QStringLiteral("lb_PhotoCount"));
    side->addWidget(lb_PhotoCount);
    auto *hint = new QLabel(QStringLiteral("ファイルをここへドラッグ、\nまたは貼り付けでも追加できます。"), this);
    hint->setWordWrap(true);
    side->addWidget(hint);
    h->addLayout(side);

    connect(bt_PhotoAdd, &QPushButton::clicked, this, [this] {
        const QStringList files = prompter_.openFiles(
            QStringLiteral("写真の追加"), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
            photoFileFilter());
        if (!files.isEmpty())
            addFiles(files);
    });
    connect(bt_PhotoPaste, &QPushButton::clicked, this, &PhotoPage::pasteFromClipboard);
    connect(bt_PhotoUp, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(bt_PhotoDown, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    connect(bt_PhotoDelete, &QPushButton::clicked, this, &PhotoPage::deleteCurrent);
    connect(bt_PhotoSheet, &QPushButton::clicked, this, &PhotoPage::printSheet);
    connect(bt_PhotoExport, &QPushButton::clicked, this, &PhotoPage::exportToFolder);
    connect(lv_Photos, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { showLarge(lv_Photos->row(item)); });
    // itemChanged also fires for the page's own setText and setData calls; loading_ screens those
    // out so that only a user's caption edit sets changed_.
    connect(lv_Photos, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (loading_)
            return;
        auto it = photos_.find(item->data(HashRole).toString());
        if (it != photos_.end() && it->caption != item->text()) {
            it->caption = item->text();
            changed_ = true;
        }
    });
    // A drag inside the list reorders it.
    connect(lv_Photos->model(), &QAbstractItemModel::rowsMoved, this, [this] { changed_ = true; });
    // WidgetShortcut: Ctrl+V pastes photos only while the list has focus.
    auto *paste = new QShortcut(QKeySequence::Paste, lv_Photos, nullptr, nullptr, Qt::WidgetShortcut);
    connect(paste, &QShortcut::activated, this, &PhotoPage::pasteFromClipboard);
    // The list is empty here, so this disables every button that needs a photo.
    updateCount();
}

// Everything is reset before reading, so a database error leaves an empty list rather than the
// previous report's photos.
void PhotoPage::load(int nikkeiId)
{
    loading_ = true;
    nikkeiId_ = nikkeiId;
    photos_.clear();
    removed_.clear();
    lv_Photos->clear();
    changed_ = false;
    try {
        // Without the photo table the page stays empty and adding is switched off.
        available_ = photoTableExists(db_);
        if (available_)
            for (const ReportPhoto &p : readReportPhotos(db_, nikkeiId))
                addItem(p);
    } catch (const DbError &e) {
        prompter_.information(dbInvalidMessage() + QStringLiteral("\n") + e.text());
    }
    // Only the add buttons depend on available_; the rest follow the photo count in updateCount().
    for (QPushButton *b : {bt_PhotoAdd, bt_PhotoPaste})
        b->setEnabled(available_);
    loading_ = false;
    updateCount();
}

// loading_ is saved and restored rather than cleared, because load() calls this while already
// loading; the item's setters below would otherwise reach the itemChanged handler.
void PhotoPage::addItem(const ReportPhoto &photo)
{
    const bool loading = loading_;
    loading_ = true;
    photos_.insert(photo.hash, photo);
    auto *item = new QListWidgetItem(lv_Photos);
    QPixmap thumb;
    // Thumbnails are stored as JPEG; bytes that fail to load leave a null pixmap and an empty
    // icon.
    thumb.loadFromData(photo.thumbnail, "JPEG");
    item->setIcon(QIcon(thumb));
    item->setText(photo.caption);
    item->setData(HashRole, photo.hash);
    item->setData(TimeRole, photoTimeText(photo.takenAt, photo.takenFromFile));
    item->setToolTip(nameOf(photo));
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);  // dropping moves between items, never onto one
    loading_ = loading;
}

// The list's row order is the report's order. Captions are taken from the items, where the user's
// edits land.
QVector<ReportPhoto> PhotoPage::photos() const
{
    QVector<ReportPhoto> list;
    for (int i = 0; i < lv_Photos->count(); ++i) {
        const QListWidgetItem *item = lv_Photos->item(i);
        ReportPhoto p = photos_.value(item->data(HashRole).toString());
        p.caption = item->text();
        list << p;
    }
    return list;
}

// Photos still shown come first, then each deleted stored photo with removed set, so a save can
// drop those from the database.
QVector<ReportPhoto> PhotoPage::photosToSave() const
{
    return photos() + removed_;
}

int PhotoPage::count() const
{
    return lv_Photos->count();
}

// Once stored, bytes are dropped from memory and bytesOf() fetches them by report and hash; stored
// = true makes a later delete go through removed_.
void PhotoPage::markSaved()
{
    for (ReportPhoto &p : photos_) {
        p.stored = true;
        p.bytes.clear();
    }
    removed_.clear();
    changed_ = false;
}

void PhotoPage::updateCount()
{
    lb_PhotoCount->setText(QStringLiteral("写真 %1 枚").arg(lv_Photos->count()));
    const bool any = lv_Photos->count() > 0;
    for (QPushButton *b : {bt_PhotoUp, bt_PhotoDown, bt_PhotoDelete, bt_PhotoSheet, bt_PhotoExport})
        b->setEnabled(any);
}

QString PhotoPage::nameOf(const ReportPhoto &photo) const
{
    return photo.caption.isEmpty() ? photo.fileName : photo.caption;
}

// On cancel, nothing is added, not even files already read.
void PhotoPage::addFiles(const QStringList &paths)
{
    if (!available_ || paths.isEmpty())
        return;
    bool cancelled = false;
    const QVector<PhotoLoad> loads = loadPhotoFiles(this, paths, &cancelled);
    if (cancelled) {
        prompter_.information(QStringLiteral("写真の追加を中止しました。何も追加していません。"));
        return;
    }
    addLoads(loads);
}

// addItem() inserts into photos_ inside the loop, so the same file chosen twice in one batch is
// added once and refused the second time as a duplicate.
void PhotoPage::addLoads(const QVector<PhotoLoad> &loads)
{
    QStringList refused;
    int added = 0;
    for (const PhotoLoad &load : loads) {
        if (!load.photo) {
            refused << load.refusal;
            continue;
        }
        if (photos_.contains(load.photo->hash)) {
            refused << QStringLiteral("「%1」と同じ写真がこの日報にすでにあります。").arg(load.photo->fileName);
            continue;
        }
        addItem(reportPhotoFrom(*load.photo));
        ++added;
    }
    if (added > 0) {
        changed_ = true;
        // Selects the last row, the last photo added.
        lv_Photos->setCurrentRow(lv_Photos->count() - 1);
    }
    updateCount();
    if (!refused.isEmpty())
        prompter_.information(QStringLiteral("次の写真は追加できませんでした。\n")
                               + refused.join(QLatin1Char('\n')));
}

// Local file URLs on the clipboard take precedence over image data; image data is re-encoded as
// PNG and named after the current time to the second.
void PhotoPage::pasteFromClipboard()
{
    if (!available_)
        return;
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    const QStringList files = localFiles(mime);
    if (!files.isEmpty()) {
        addFiles(files);
        return;
    }
    if (!mime || !mime->hasImage()) {
        prompter_.information(QStringLiteral("クリップボードに画像がありません。"));
        return;
    }
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QDateTime now = Clock::now();
    // The file time drops its milliseconds, matching the second-precision name.
    addLoads({photoFromBytes(
        png, QStringLiteral("貼り付けた画像_%1.png").arg(now.toString(QStringLiteral("yyyyMMdd_HHmmss"))),
        now.addMSecs(-now.time().msec()))});
}

// The confirmation names the photo by caption, else file name, followed by its time when there is
// one.
void PhotoPage::deleteCurrent()
{
    QListWidgetItem *item = lv_Photos->currentItem();
    if (!item)
        return;
    const ReportPhoto photo = photos_.value(item->data(HashRole).toString());
    QString detail =
        QStringLiteral("削除する写真：%1").arg(item->text().isEmpty() ? photo.fileName : item->text());
    if (const QString time = photoTimeText(photo.takenAt, photo.takenFromFile); !time.isEmpty())
        detail += QStringLiteral("（%1）").arg(time);
    if (!prompter_.deleteQuestion(QStringLiteral("写真を削除しますか？"), QStringLiteral("削除確認"),
                                   detail + QStringLiteral("\n登録すると日報から削除されます。")))
        return;
    // A photo never stored is simply forgotten; a stored one is kept in removed_ so the next save
    // can delete it from the database.
    photos_.remove(photo.hash);
    if (photo.stored) {
        ReportPhoto removed = photo;
        removed.removed = true;
        removed_ << removed;
    }
    // takeItem() only detaches the item, so it is deleted here.
    delete lv_Photos->takeItem(lv_Photos->row(item));
    changed_ = true;
    updateCount();
}

// Moves past either end are ignored: with three photos, row 2 and step +1 give 3, which is not
// below the count 3, so nothing moves.
void PhotoPage::moveCurrent(int step)
{
    const int row = lv_Photos->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= lv_Photos->count())
        return;
    QListWidgetItem *item = lv_Photos->takeItem(row);
    lv_Photos->insertItem(to, item);
    lv_Photos->setCurrentRow(to);
    // changed_ is set here directly, since this move is made through takeItem and insertItem
    // rather than a drag.
    changed_ = true;
}

// Photos added since the last save still hold their bytes; for any other hash, or when the bytes
// are empty, they are read from the database for this report.
QByteArray PhotoPage::bytesOf(const QString &hash) const
{
    const ReportPhoto p = photos_.value(hash);
    if (!p.bytes.isEmpty())
        return p.bytes;
    return readPhotoBytes(db_, nikkeiId_, hash);
}

// The list is copied into both callbacks, so the viewer pages through the photos in the order they
// had when it opened; each is decoded to fit 2400 by 2400.
void PhotoPage::showLarge(int row)
{
    if (row < 0 || row >= lv_Photos->count())
        return;
    const QVector<ReportPhoto> list = photos();
    PhotoViewer viewer(
        int(list.size()), row,
        [this, list](int i) {
            try {
                return decodePhoto(bytesOf(list.at(i).hash), QSize(2400, 2400));
            } catch (const DbError &e) {
                prompter_.information(dbInvalidMessage() + QStringLiteral("\n") + e.text());
                return QImage();
            }
        },
        [this, list](int i) {
            const ReportPhoto &p = list.at(i);
            return QStringLiteral("%1　%2").arg(nameOf(p), photoTimeText(p.takenAt, p.takenFromFile));
        },
        this);
    viewer.exec();
}

// The project title is read once; a database error stops before any page. Each photo's bytes are
// fetched through its hash only when the sheet asks for them.
void PhotoPage::printSheet()
{
    const PhotoReportFacts facts = facts_();
    QString title;
    try {
        title = projectTitle(db_, facts.projectNumber);
    } catch (const DbError &e) {
        prompter_.information(dbInvalidMessage() + QStringLiteral("\n") + e.text());
        return;
    }
    QVector<PhotoSheetSource> sources;
    for (const ReportPhoto &p : photos()) {
        PhotoSheetSource s;
        s.entry.projectTitle = title;
        s.entry.kousyu = facts.kousyu;
        s.entry.syubetu = facts.syubetu;
        s.entry.saibetu = facts.saibetu;
        s.entry.taken = p.takenAt.date();
        s.entry.takenFromFile = p.takenFromFile;
        s.entry.caption = p.caption;
        const QString hash = p.hash;
        s.bytes = [this, hash] { return bytesOf(hash); };
        sources << s;
    }
    showPhotoSheet(this, prompter_, sources,
                   QStringLiteral("工事写真帳_%1_%2.pdf")
                       .arg(facts.projectNumber, facts.workingDate.toString(QStringLiteral("yyyyMMdd"))));
}

// As in printSheet, bytes are fetched by hash only when the export asks for them.
void PhotoPage::exportToFolder()
{
    const PhotoReportFacts facts = facts_();
    QVector<PhotoExportItem> items;
    for (const ReportPhoto &p : photos()) {
        const QString hash = p.hash;
        items << PhotoExportItem{facts.workingDate, p.format, [this, hash] { return bytesOf(hash); }};
    }
    exportPhotosToFolder(this, prompter_, facts.projectNumber, items);
}

bool PhotoPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lv_Photos->viewport()) {
        // Only drags carrying local files are taken here; any other drag, such as an internal
        // move, falls through to the list.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *drag = static_cast<QDropEvent *>(event);
            if (!localFiles(drag->mimeData()).isEmpty()) {
                // Ignoring the drag when photos cannot be added shows the user that a drop is
                // refused.
                if (available_)
                    drag->acceptProposedAction();
                else
                    drag->ignore();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            const QStringList files = localFiles(drop->mimeData());
            if (!files.isEmpty()) {
                drop->acceptProposedAction();
                // After the drop has ended: the progress window must not run inside the drag.
                QMetaObject::invokeMethod(
                    this, [this, files] { addFiles(files); }, Qt::QueuedConnection);
                return true;
            }
        }
    } else if (watched == lv_Photos && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Returning true keeps the list from handling these keys itself.
        if (key->key() == Qt::Key_Delete) {
            deleteCurrent();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            showLarge(lv_Photos->currentRow());
            return true;
        }
    }
    // Every other event keeps its usual handling.
    return QWidget::eventFilter(watched, event);
}
