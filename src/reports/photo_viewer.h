#pragma once
// A photo shown large ("写真"), with 前へ/次へ (and the arrow keys) through the photos of the list
// it was opened from.

#include <QDialog>
#include <QImage>
#include <functional>

class QLabel;
class QPushButton;

class PhotoViewer : public QDialog {
    Q_OBJECT
public:
    // `image(i)` gives photo i upright, `caption(i)` the line shown under it.
    PhotoViewer(int count, int current, std::function<QImage(int)> image, std::function<QString(int)> caption,
                QWidget *parent = nullptr);
    int current() const { return current_; }
    void showPhoto(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();
    void fitScreen(QWidget *parent);

    int count_;
    int current_ = 0;
    std::function<QImage(int)> image_;
    std::function<QString(int)> caption_;
    QImage shown_;

public:
    QLabel *img_Photo = nullptr;
    QLabel *lb_Caption = nullptr;
    QPushButton *bt_Previous = nullptr;
    QPushButton *bt_Next = nullptr;
    QPushButton *bt_Close = nullptr;
};
