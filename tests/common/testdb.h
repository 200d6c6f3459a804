#pragma once

#include "data/database.h"
#include "data/messages.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// A message service that records every box and answers from a queue (OK / the default when the
// queue is empty), so no test ever waits on a modal box.
class TFakeMessages : public TMessageService
{
public:
    TFakeMessages() { SetMessageService(this); }
    ~TFakeMessages() override { SetMessageService(nullptr); }

    Button Ask(Icon, const QString&, const QString& text, int, Button defaultButton) override
    {
        texts << text;
        return answers.isEmpty() ? defaultButton : answers.takeFirst();
    }
    bool InputText(const QString&, const QString& prompt, QString&, bool) override
    {
        texts << prompt;
        return false;
    }

    QStringList texts;
    QList<Button> answers;
};

// A new, empty system database for one test, on SQLite or on the PostgreSQL server the test
// command started. Dropped again when the test ends.
class TTestDatabase
{
public:
    // backend: "sqlite" or "postgresql".
    explicit TTestDatabase(const QString& backend);
    ~TTestDatabase();

    // Empty when the backend cannot be reached (see Unavailable()).
    const QString& ConnectionString() const { return m_connectionString; }
    // Why the backend is missing; empty when it is there.
    const QString& Unavailable() const { return m_unavailable; }
    // A database created with the system's tables and rows, or, with `withSchema` false, an
    // empty one.
    void Create(bool withSchema = true);

    // The admin connection string of the test server (from TESORAL_TEST_PG), if any.
    static QString PostgresAdmin();
    static bool UnderCI();

private:
    QString m_backend;
    QString m_connectionString;
    QString m_unavailable;
    QString m_pgName;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Declares `name` as a fresh database for the backend of the current data row; skips (or fails
// under CI) when the backend is not there.
#define TEST_DATABASE(name, withSchema)                                                           \
    QFETCH_GLOBAL(QString, backend);                                                               \
    TTestDatabase name(backend);                                                                   \
    if (!name.Unavailable().isEmpty()) {                                                           \
        if (TTestDatabase::UnderCI())                                                              \
            QFAIL(qPrintable(name.Unavailable()));                                                 \
        QSKIP(qPrintable(name.Unavailable()));                                                     \
    }                                                                                              \
    name.Create(withSchema)

// The two backends every data test runs on.
void AddBackendRows();
