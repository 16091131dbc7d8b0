#include "reports/photo_viewer.h"

#include "common/window_helpers.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <utility>
#include <QVBoxLayout>

PhotoViewer::PhotoViewer(int count, int current, std::function<QImage(int)> image,
                         std::function<QString(int)> caption, QWidget *parent)
    : QDialog(parent), count_(count), image_(std::move(image)), caption_(std::move(caption))
{
    setObjectName(QStringLiteral("dlg_PhotoViewer"));
    setWindowTitle(QStringLiteral("写真"));
    auto *v = new QVBoxLayout(this);
    img_Photo = new QLabel(this);
    img_Photo->setObjectName(QStringLiteral("img_Photo"));
    img_Photo->setAlignment(Qt::AlignCenter);
    img_Photo->setMinimumSize(320, 240);
    img_Photo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    v->addWidget(img_Photo, 1);
    lb_Caption = new QLabel(this);
    lb_Caption->setObjectName(QStringLiteral("lb_Caption"));
    lb_Caption->setWordWrap(true);
    v->addWidget(lb_Caption);
    auto *h = new QHBoxLayout;
    bt_Previous = windowButton("bt_Previous", QStringLiteral("前へ"), this);
    bt_Next = windowButton("bt_Next", QStringLiteral("次へ"), this);
    bt_Close = windowButton("bt_Close", QStringLiteral("閉じる"), this);
    h->addWidget(bt_Previous);
    h->addWidget(bt_Next);
    h->addStretch(1);
    h->addWidget(bt_Close);
    v->addLayout(h);
    connect(bt_Previous, &QPushButton::clicked, this, [this] { showPhoto(current_ - 1); });
    connect(bt_Next, &QPushButton::clicked, this, [this] { showPhoto(current_ + 1); });
    connect(bt_Close, &QPushButton::clicked, this, &QDialog::accept);
    giveShortcut(bt_Close, keys::close());
    // The arrow keys page wherever the focus is (on a button they would otherwise move it).
    for (const auto &[key, step] : {std::pair{Qt::Key_Left, -1}, std::pair{Qt::Key_PageUp, -1},
                                    std::pair{Qt::Key_Right, 1}, std::pair{Qt::Key_PageDown, 1}}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this, by = step] { showPhoto(current_ + by); });
    }
    fitScreen(parent);
    showPhoto(current);
}

void PhotoViewer::fitScreen(QWidget *parent)
{
    // Large where the screen allows, never beyond what the screen shows: the caption and the
    // buttons stay on screen (room is kept for the title bar the window manager adds).
    QSize size(1000, 760);
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        resize(size);
        return;
    }
    const QRect available = screen->availableGeometry();
    constexpr int FrameWidth = 16, FrameHeight = 48;
    size = size.boundedTo(available.size() - QSize(FrameWidth, FrameHeight));
    resize(size);
    move(available.left() + (available.width() - size.width() - FrameWidth) / 2,
         available.top() + (available.height() - size.height() - FrameHeight) / 2);
}

void PhotoViewer::showPhoto(int index)
{
    if (index < 0 || index >= count_)
        return;
    current_ = index;
    shown_ = image_(index);
    lb_Caption->setText(QStringLiteral("%1 / %2　%3").arg(index + 1).arg(count_).arg(caption_(index)));
    bt_Previous->setEnabled(index > 0);
    bt_Next->setEnabled(index + 1 < count_);
    if (shown_.isNull())
        img_Photo->setText(QStringLiteral("この写真は表示できません。"));
    fit();
}

void PhotoViewer::fit()
{
    if (shown_.isNull())
        return;
    img_Photo->setPixmap(QPixmap::fromImage(shown_.scaled(img_Photo->size().boundedTo(shown_.size()),
                                                           Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void PhotoViewer::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fit();
}
