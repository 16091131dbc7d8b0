#pragma once
// The date editor of every date picker in the program.
//
// Dates are typed here as 2024/05/07. The editor takes a whole date typed or pasted with slashes,
// dashes or digits only (2024/5/7, 2024-05-07, 20240507); a slash typed between sections moves
// to the next section; typing in the month or day section replaces that section and those after
// it. A date that does not exist (2023/02/29, 2024/13/01) is refused visibly: the typed text
// stays, the box turns red and says why, and the date keeps its previous value. The calendar
// pop-up stays as it is.

#include "common/typed_value_edit.h"

#include <QDate>
#include <QDateEdit>

// What a typed text means as a date. `base` gives the parts a shorter text leaves out
// ("2024/05" keeps the day of `base`, "2024" its month and day).
struct TypedDate {
    enum State {
        Valid,       // `date` is the date meant
        Impossible,  // well-formed, but no such date (2023/02/29, 2024/13/01)
        Malformed    // not a date text at all, or not complete
    };
    State state = Malformed;
    QDate date;
};
TypedDate parseTypedDate(const QString &text, const QDate &base);

class DateEdit : public TypedValueEdit<QDateEdit> {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    QValidator::State validate(QString &text, int &pos) const override;

signals:
    // A typed or pasted text was refused; the date did not change.
    void refused(const QString &text);

protected:
    void fixup(QString &input) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    void keyPressEvent(QKeyEvent *event) override;
    // Takes what was typed (or pasted) as the date. False when it was refused.
    bool commitTyped() override;
    void cancelTyped() override;
    void eraseTyped() override;

private:
    void startTyping();
    void type(QChar c);
    QString composed() const;
    void showTyped();
    void selectSection(int index);
    void refuse(const QString &text, int state);

    int startSection_ = 0;  // the section typing began in
    QString prefix_;        // the sections before it, kept as shown
    QString typed_;         // what was typed since
    QString keys_;          // the keys typed since, as pressed (no slashes added)
};
