#pragma once
// Qt's model tester over a model for the life of the object: every change the model announces is
// checked against what it then reports (row counts, indexes, parents, data of each role, the
// signals' ranges). What the tester finds is collected, so a test checks `faults()` is empty.
//
// The tester reports through warnings here: its QtTest reporting would go unnoticed under
// GoogleTest, and its fatal reporting would end the whole test program.

#include <QAbstractItemModelTester>
#include <QLoggingCategory>
#include <QStringList>

#include <cstdio>
#include <memory>

class ModelChecks {
public:
    explicit ModelChecks(QAbstractItemModel *model)
    {
        s_current = this;
        previous_ = qInstallMessageHandler(&ModelChecks::collect);
        tester_ = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ModelChecks()
    {
        tester_.reset();
        qInstallMessageHandler(previous_);
        s_current = nullptr;
    }
    ModelChecks(const ModelChecks &) = delete;
    ModelChecks &operator=(const ModelChecks &) = delete;

    const QStringList &faults() const { return faults_; }

private:
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (s_current && context.category && QLatin1String(context.category) == QLatin1String("qt.modeltest"))
            s_current->faults_ << text;
        else if (s_current && s_current->previous_)
            s_current->previous_(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    }

    static inline ModelChecks *s_current = nullptr;
    QtMessageHandler previous_ = nullptr;
    QStringList faults_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};
