#pragma once
// The application object: Japanese interface and fonts, and the one top-level handler that shows
// any error nobody else handled and lets the program keep running.

#include <QApplication>

class Prompter;

class SitelogApplication : public QApplication {
    Q_OBJECT
public:
    SitelogApplication(int &argc, char **argv);

    // Where unexpected errors are shown; the application does not own it.
    void setPrompter(Prompter *prompter) { prompter_ = prompter; }

    bool notify(QObject *receiver, QEvent *event) override;

    // Loads Qt's Japanese translations (はい/いいえ, dialogs) and the Japanese default font.
    static void useJapaneseInterface();

private:
    void showUnexpected(const QString &text);
    Prompter *prompter_ = nullptr;
};
