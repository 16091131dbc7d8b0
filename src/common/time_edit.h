#pragma once
// The time editor of the time boxes (working hours, overtime, a worker's start and end).
//
// A whole time typed is taken as it is, whichever part of the box has the cursor: 1700, 17:00 and
// 17：00 (full-width) all mean 17:00, 900 and 9:00 mean 9:00. One or two digits change the part
// the cursor is in (hours or minutes). What is typed becomes the time when the box is left by any
// means (Enter, Tab, Shift+Tab, a click elsewhere) or when the window asks for it
// (finishTyping, before a save). A time that cannot be (25:00, 17:75) is refused visibly: the box
// turns red and says why, and the time keeps its previous value.

#include "common/typed_value_edit.h"

#include <QTime>
#include <QTimeEdit>

// What a typed text means as a time. `minutesSection`: one or two digits alone change the
// minutes of `base` instead of its hours.
struct TypedTime {
    enum State { Valid, Impossible, Malformed };
    State state = Malformed;
    QTime time;
};
TypedTime parseTypedTime(const QString &text, const QTime &base, bool minutesSection = false);

class TimeEdit : public TypedValueEdit<QTimeEdit> {
    Q_OBJECT
public:
    explicit TimeEdit(QWidget *parent = nullptr);

    QValidator::State validate(QString &text, int &pos) const override;

signals:
    void refused(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool commitTyped() override;
    void cancelTyped() override;
    void eraseTyped() override;

private:
    void type(const QString &keys);
    void refuse(const QString &text, TypedTime::State state);

    bool minutes_ = false;  // typing began in the minutes
    QString keys_;
};
