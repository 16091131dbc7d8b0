#pragma once
// A fresh encrypted database with the program's schema in a temporary folder, opened through the
// real driver. Each instance has its own connection; the folder is removed with the instance.

#include "db/data_module.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <memory>

class TempDatabase {
public:
    TempDatabase();
    ~TempDatabase();

    DataModule &dataModule() { return *m_module; }
    QSqlDatabase db() const { return m_module->db(); }
    QString path() const { return m_settings.path; }
    QString folder() const { return m_dir.path(); }
    const DbSettings &settings() const { return m_settings; }

    // Runs a statement with bound values (fixtures and checks); throws DbError.
    void exec(const QString &sql, const QVariantList &values = {});
    // The first column of the first row of a query, or an invalid QVariant.
    QVariant scalar(const QString &sql, const QVariantList &values = {});

private:
    QTemporaryDir m_dir;
    DbSettings m_settings;
    std::unique_ptr<DataModule> m_module;
};
