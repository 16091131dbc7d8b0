#pragma once
// What the date and time boxes share: a text typed into the box becomes the value when the box
// is left by any means (a click elsewhere, Tab, Shift+Tab, a shortcut, a click or the wheel on
// the box itself) or when the window asks for it (finishTyping). A refused text turns the box
// red with a tooltip saying why; it keeps the focus where Tab would take it away, and the box
// shows its value again once the user has left it.
//
// `Edit` is QDateEdit or QTimeEdit; the box itself reads and refuses what was typed.

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QString>
#include <QToolTip>

template <class Edit> class TypedValueEdit : public Edit {
public:
    // True while the last typed text was refused (the box is red and its tooltip says why).
    bool isRefused() const { return !refusedText_.isEmpty(); }
    QString refusedText() const { return refusedText_; }

    // Takes what is being typed as the value now, as Enter does. False when the text was refused
    // (or a refused text is still shown): it stays in front of the user, and a window that moves
    // on with Enter keeps the focus here.
    bool finishTyping() { return typing_ ? commitTyped() : !refusedTextShown(); }

protected:
    explicit TypedValueEdit(QWidget *parent) : Edit(parent) { normalPalette_ = this->lineEdit()->palette(); }

    // Takes what was typed as the value; false (and the text refused) when it cannot be one.
    virtual bool commitTyped() = 0;
    // Drops what was typed: the box shows its value again.
    virtual void cancelTyped() = 0;
    // Takes back the last key typed; with nothing left, as cancelTyped.
    virtual void eraseTyped() = 0;

    // A key without Ctrl, Alt or Meta: one that types, not one that runs a command.
    static bool plainKey(const QKeyEvent *event)
    {
        return !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }

    // The keys while a value is being typed, alike in both boxes: Backspace takes back a key,
    // Escape drops what was typed (a second Escape reaches the window), and any other key (Enter,
    // Tab, arrows) first takes what was typed; a refused text stays in front of the user and the
    // key does nothing more. After Enter, editing is finished and the key goes on to the window
    // (its default button) as the spin box does, without a second change of the value. True when
    // the key was dealt with here; false leaves it to the box (not typing, or typing just ended).
    bool typingKey(QKeyEvent *event)
    {
        if (!typing_)
            return false;
        switch (event->key()) {
        case Qt::Key_Backspace:
            event->accept();
            eraseTyped();
            return true;
        case Qt::Key_Escape:
            event->accept();
            cancelTyped();
            return true;
        default:
            if (!commitTyped()) {
                event->accept();
                return true;
            }
            if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
                emit this->editingFinished();
                event->ignore();
                return true;
            }
            return false;
        }
    }

    QString shownText() const { return this->textFromDateTime(this->dateTime()); }
    bool refusedTextShown() const { return isRefused() && this->lineEdit()->text() != shownText(); }

    // Shows `text` as refused, `tip` saying why.
    void showRefusal(const QString &text, const QString &tip)
    {
        refusedText_ = text.isEmpty() ? QStringLiteral(" ") : text;
        QPalette red = normalPalette_;
        red.setColor(QPalette::Base, QColor(255, 214, 214));
        red.setColor(QPalette::Text, QColor(160, 0, 0));
        this->lineEdit()->setPalette(red);
        this->setStyleSheet(
            QStringLiteral("%1 { border: 2px solid #d00000; color: #a00000; background: #ffe0e0; }")
                .arg(QLatin1String(this->metaObject()->className())));
        this->setToolTip(tip);
        this->setAccessibleDescription(tip);
        if (this->isVisible())
            QToolTip::showText(this->mapToGlobal(QPoint(0, this->height())), tip, this);
    }

    void clearRefusal()
    {
        if (!isRefused())
            return;
        refusedText_.clear();
        this->lineEdit()->setPalette(normalPalette_);
        this->setStyleSheet(QString());
        this->setToolTip(QString());
        this->setAccessibleDescription(QString());
        QToolTip::hideText();
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        if (typing_)
            commitTyped();
        // A refused text does not stay behind in a box the user has left: the box shows its value
        // again, still red, and its tooltip says what was refused.
        if (refusedTextShown())
            this->lineEdit()->setText(shownText());
        Edit::focusOutEvent(event);
    }

    // A shortcut (Ctrl+S, Alt+…) pressed while typing takes what was typed first, so the command
    // it runs sees it; a refused text keeps the key here (the command does not run).
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride && (typing_ || refusedTextShown())) {
            if (!plainKey(static_cast<QKeyEvent *>(event))) {
                if (!finishTyping()) {
                    event->accept();
                    return true;
                }
            }
        }
        return Edit::event(event);
    }

    // Tab and Shift+Tab leave the box (they do not walk its sections), taking what was typed. A
    // refused text keeps the focus here, as Enter does.
    bool focusNextPrevChild(bool next) override
    {
        if (!finishTyping())
            return true;
        return QWidget::focusNextPrevChild(next);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (typing_)
            commitTyped();
        Edit::mousePressEvent(event);
    }

    void wheelEvent(QWheelEvent *event) override
    {
        if (typing_)
            commitTyped();
        Edit::wheelEvent(event);
    }

    bool typing_ = false;  // keys typed since the box last held its value

private:
    QString refusedText_;
    QPalette normalPalette_;
};
