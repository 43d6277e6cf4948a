/*
 * Stands in for two SQL servers inside the process: statements run through Qt's SQL classes are
 * logged, and replies come from one shared recorder. A test registers the drivers, sets the record
 * and rows, runs its queries, then reads the logged executions. Results keep no copy of the rows,
 * so changing the recorder also changes what an already executed query returns.
 */
#include "tests/common/serverdriver.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>

namespace serverdriver {

Recorder &recorder()
{
    static Recorder r;
    return r;
}

namespace {

class Result : public QSqlResult
{
public:
    explicit Result(const QSqlDriver *driver) : QSqlResult(driver) {}

protected:
    bool prepare(const QString &query) override
    {
        m_prepared = query;
        return true;
    }

    bool exec() override
    {
        // Logged before the failure check, so an execution made to fail still shows up with its
        // bound values.
        recorder().executions.append({m_prepared, boundValues()});
        if (!recorder().failExecutionWith.isEmpty()) {
            setLastError(
                QSqlError(QString(), recorder().failExecutionWith, QSqlError::StatementError));
            return false;
        }
        setActive(true);
        // An empty record marks the statement as not a SELECT, and QSqlQuery then refuses to step
        // through rows even if some are set.
        setSelect(!recorder().record.isEmpty());
        setAt(QSql::BeforeFirstRow);
        return true;
    }

    bool reset(const QString &query) override
    {
        m_prepared = query;
        return exec();
    }

    // QList::value() yields a default value when out of range, so a missing row or column reads as
    // an invalid QVariant, which isNull() reports as null.
    QVariant data(int i) override { return recorder().rows.value(at()).value(i); }
    bool isNull(int i) override { return data(i).isNull(); }

    bool fetch(int i) override
    {
        if (i < 0 || i >= recorder().rows.size())
            return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    // With no rows this asks for index -1, which fetch() rejects.
    bool fetchLast() override { return fetch(int(recorder().rows.size()) - 1); }
    int size() override { return int(recorder().rows.size()); }
    int numRowsAffected() override { return 0; }
    QSqlRecord record() const override { return recorder().record; }

private:
    QString m_prepared;
};

// Named decides what Qt passes to prepare(): when false, "A = :a" arrives as "A = ?"; when true it
// arrives unchanged.
template <bool Named> class Driver : public QSqlDriver
{
public:
    bool hasFeature(DriverFeature feature) const override
    {
        switch (feature) {
        case PreparedQueries:
        case PositionalPlaceholders:
        case Unicode:
        case LowPrecisionNumbers:
            return true;
        case NamedPlaceholders:
            return Named;
        default:
            return false;
        }
    }
    bool open(const QString &, const QString &, const QString &, const QString &, int,
              const QString &) override
    {
        setOpen(true);
        setOpenError(false);
        return true;
    }
    void close() override { setOpen(false); }
    QSqlResult *createResult() const override { return new Result(this); }
};

} // namespace

void registerDrivers()
{
    // The static's initializer runs once, so later calls do not replace the registered creators,
    // which QSqlDatabase owns.
    static const bool registered = [] {
        QSqlDatabase::registerSqlDriver(QStringLiteral("QOCI"),
                                        new QSqlDriverCreator<Driver<true>>);
        QSqlDatabase::registerSqlDriver(QStringLiteral("QODBC"),
                                        new QSqlDriverCreator<Driver<false>>);
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace serverdriver
