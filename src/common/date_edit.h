#pragma once
// The date editor of every date picker in the program.
//
// Dates are typed here as 2024/05/07. The editor takes a whole date typed or pasted with slashes,
// dashes or digits only (2024/5/7, 2024-05-07, 20240507); a slash typed between sections moves
// to the next section; typing in the month or day section replaces that section and those after
// it. A date that does not exist (2023/02/29, 2024/13/01) is refused visibly: the typed text
// stays, the box turns red and says why, and the date keeps its previous value. The calendar
// pop-up stays as it is.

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

class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    // True while the last typed text was refused (the box is red and its tooltip says why).
    bool isRefused() const { return !m_refusedText.isEmpty(); }
    QString refusedText() const { return m_refusedText; }

    QValidator::State validate(QString &text, int &pos) const override;

    // Takes what is being typed as the date now, as Enter does. False when the text was refused
    // (or a refused text is still shown): it stays in front of the user, and a window that moves
    // on with Enter keeps the focus here.
    bool finishTyping();

signals:
    // A typed or pasted text was refused; the date did not change.
    void refused(const QString &text);

protected:
    void fixup(QString &input) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Tab and Shift+Tab leave the box (they do not walk its sections), taking what was typed.
    bool focusNextPrevChild(bool next) override;
    // A shortcut (Ctrl+S, Alt+…) pressed while typing takes what was typed first, so the command
    // it runs sees it; a refused text keeps the key here (the command does not run).
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void startTyping();
    void type(QChar c);
    QString composed() const;
    void showTyped();
    void selectSection(int index);
    // Takes what was typed (or pasted) as the date. False when it was refused.
    bool commitTyped();
    void cancelTyped();
    void refuse(const QString &text, int state);
    void clearRefusal();
    QString shownText() const;
    bool refusedTextShown() const;

    bool m_typing = false;
    int m_startSection = 0;  // the section typing began in
    QString m_prefix;        // the sections before it, kept as shown
    QString m_typed;         // what was typed since
    QString m_keys;          // the keys typed since, as pressed (no slashes added)
    QString m_refusedText;
    QPalette m_normalPalette;
};
