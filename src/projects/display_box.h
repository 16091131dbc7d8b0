#pragma once
// Boxes that only show a value (the current project's details, the number of the project being
// corrected): read-only with normal black text, so they stay easy to read, and out of the Tab
// order; a click still puts the cursor in them so the text can be selected and copied.

#include <QPalette>
#include <QWidget>

inline void makeDisplayBox(QWidget *box)
{
    box->setFocusPolicy(Qt::ClickFocus);
    // The panel's colour behind the text tells the user that the box cannot be typed into.
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    box->setPalette(pal);
}
