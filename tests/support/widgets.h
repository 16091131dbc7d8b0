#pragma once
// Finding a window's controls by object name and driving modal windows from a test.

#include <QApplication>
#include <QDialog>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

// The control named `name` of type T inside `w`; a test failure (and nullptr) when there is none.
template <class T> T *child(QWidget *w, const char *name)
{
    T *c = w ? w->findChild<T *>(QLatin1String(name)) : nullptr;
    if (!c)
        ADD_FAILURE() << "no control " << name;
    return c;
}

template <class T> T *child(QWidget &w, const char *name)
{
    return child<T>(&w, name);
}

// Runs `drive` on the next modal window once it is up; closes it afterwards if `drive` left it
// open, so a failing test cannot hang in exec().
inline void whenModal(std::function<void(QWidget *)> drive)
{
    QTimer::singleShot(0, [drive] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w) {
            ADD_FAILURE() << "no modal window";
            return;
        }
        drive(w);
        if (auto *dlg = qobject_cast<QDialog *>(w); dlg && dlg->isVisible())
            dlg->reject();
    });
}

// Waits until a window of type T is the visible active modal one, then hands it to `act` (which
// closes it or lets the test close it).
template <class T> void whenModal(std::function<void(T *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start();
}
