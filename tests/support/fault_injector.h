#pragma once
// Makes the database fail in the middle of a write, for tests of what a failed save leaves behind.
// While the injector lives, the Nth row of one kind (insert, update or delete) on one table fails
// with the engine error "injected fault", and so does every later one; the rows before it go
// through. On the file it is a TEMP trigger that never reaches the file; on the server a trigger
// and its function, dropped again with the injector.

#include <QSqlDatabase>
#include <QString>

class FaultInjector {
public:
    enum class Kind { Insert, Update, Delete };

    // Throws DbError when the trigger cannot be made (no such table).
    FaultInjector(const QSqlDatabase &db, const QString &table, Kind kind, int nth);
    ~FaultInjector();
    FaultInjector(const FaultInjector &) = delete;
    FaultInjector &operator=(const FaultInjector &) = delete;

    // Rows of the kind that went through so far (a failed row is not counted: the engine undoes
    // the count with the failed statement).
    int passed() const;

    static QString message() { return QStringLiteral("injected fault"); }

private:
    QSqlDatabase db_;
    QString table_;
    int id_;
};
