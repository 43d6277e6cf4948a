#pragma once

// A small plant database for the lookup dialogs, and a driver that answers a modal
// lookup dialog from the event loop.

#include "db/connection.h"
#include "db/errors.h"
#include "db/query.h"
#include "db/statementcache.h"
#include "hostdb/embeddedserver.h"
#include "hostdb/plantbuilder.h"
#include "testbackend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

namespace lookuptest {

/// Closes a message box with its OK button.
inline void answerBox(QMessageBox *box)
{
    if (QAbstractButton *ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->close();
}

/// Destinations: SIF, UE and USA active, CHN and RUS inactive (all of type 'P'),
/// HAL of another type. PRIORIDADE orders them; CLASSIFICACAO is null for UE and USA.
class PlantTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        hostdb::installEmbeddedServer();
        const QString path = m_dir.filePath(QStringLiteral("plant.db"));
        hostdb::CreateOptions options;
        options.kdfIterations = 1000;
        auto builder = hostdb::PlantBuilder::create(
            path,
            {QStringLiteral("TESTE"), QStringLiteral("senha-teste"), QStringLiteral("PapelTeste1")},
            options);
        builder.exec(QStringLiteral("INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, "
                                    "DESCRICAO, TIPO_DESTINO, "
                                    "PRIORIDADE, ATIVO, CLASSIFICACAO_RASTREABILIDADE) VALUES "
                                    "(1, 'SIF', 'Serviço de Inspeção Federal', 'P', 1, 1, 'A'),"
                                    "(2, 'UE', 'União Européia', 'P', 2, 1, NULL),"
                                    "(3, 'CHN', 'China', 'P', 3, 0, 'B'),"
                                    "(4, 'USA', 'Estados Unidos', 'P', 4, 1, NULL),"
                                    "(5, 'RUS', 'Rússia', 'P', 5, 0, 'C'),"
                                    "(6, 'HAL', 'Halal', 'X', 6, 1, 'D')"));
        builder.exec(
            QStringLiteral("INSERT INTO KORVA_PEC.IDADE (ID_IDADE, DESCRICAO) VALUES "
                           "(1, 'Até 24 meses'), (2, '24 a 36 meses'), (3, 'Acima de 36')"));
        builder.close();

        const testbackend::Target backend = testbackend::target(path);
        m_connection = std::make_unique<db::Connection>(QStringLiteral("LookupTest"));
        m_connection->setBackendDriver(backend.driver);
        m_connection->setMinimumRoleRounds(1000); // the test plant's rounds
        m_connection->params().setValue(QStringLiteral("Database"), backend.database);
        m_connection->params().setValue(QStringLiteral("User_Name"), QStringLiteral("TESTE"));
        m_connection->params().setValue(QStringLiteral("Password"), QStringLiteral("senha-teste"));
        m_connection->open();
        execute(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY PapelTeste1"));
    }
    void TearDown() override
    {
        if (m_connection)
            m_connection->close();
    }

    void execute(const QString &sql)
    {
        db::Query query(*m_connection);
        query.setSql(sql);
        query.execute();
    }
    /// First column of every row.
    QStringList column(const QString &sql)
    {
        db::Query query(*m_connection);
        query.setSql(sql);
        query.open();
        QStringList values;
        for (query.first(); !query.eof(); query.next())
            values.append(query.field(0).asString());
        return values;
    }

    db::Connection &connection() { return *m_connection; }

    /// The habilitation picker's query: mark, code, description and active flag.
    static QString destinations()
    {
        return QStringLiteral(
            "select 0 SEL, d.sigla \"Destino\", d.descricao \"Descrição\", d.ativo\n"
            "from korva_pec.destino_abate d\n"
            "where d.tipo_destino = 'P'\n"
            "and not exists (select 1 from korva.clausula_in c where c.chave = 3 and c.caracter = "
            "d.sigla)\n"
            "order by prioridade");
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_connection;
};

/// The text of every statement the connection's database runs while this lives, as
/// the database received it (after the dialect translation). On the file SQLite's
/// statement trace; on the server libpq's trace of the messages sent, where the driver
/// prepares a statement once ("PREPARE name AS text") and then runs it by its name.
class StatementTrace
{
public:
    explicit StatementTrace(db::Connection &connection)
        : m_handle(connection.sqliteHandle()), m_server(connection.isPostgres())
    {
        if (!m_server) {
            sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &StatementTrace::record, this);
            return;
        }
        const QVariant handle = connection.database().driver()->handle();
        // The driver hands out libpq's connection under its struct's name.
        if (qstrcmp(handle.typeName(), "pg_conn*") == 0 ||
            qstrcmp(handle.typeName(), "PGconn*") == 0)
            m_pg = *static_cast<PGconn *const *>(handle.constData());
        m_log = std::tmpfile();
        if (!m_pg || !m_log) {
            ADD_FAILURE() << "no trace of the server connection";
            return;
        }
        // Statements prepared before the trace would run by a name it never saw.
        connection.statementCache().clear();
        PQtrace(m_pg, m_log);
        PQsetTraceFlags(m_pg, PQTRACE_SUPPRESS_TIMESTAMPS);
    }
    ~StatementTrace()
    {
        if (!m_server)
            sqlite3_trace_v2(m_handle, 0, nullptr, nullptr);
        if (m_pg && m_log)
            PQuntrace(m_pg);
        if (m_log)
            std::fclose(m_log);
    }
    StatementTrace(const StatementTrace &) = delete;
    StatementTrace &operator=(const StatementTrace &) = delete;

    /// The statements that hold `part`, written as Oracle would read it: on the server
    /// a quoted name in capitals stands for the server's own, in small letters.
    QStringList holding(const QString &part) const
    {
        if (!m_server)
            return m_statements.filter(part);
        QString serverPart = part;
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
        for (const QRegularExpressionMatch &m : quoted.globalMatch(part)) {
            const QString name = m.captured(1);
            if (name == name.toUpper() && name != name.toLower())
                serverPart.replace(m.captured(0), u'"' + name.toLower() + u'"');
        }
        return serverStatements().filter(serverPart);
    }

private:
    static int record(unsigned, void *context, void *statement, void *)
    {
        static_cast<StatementTrace *>(context)->m_statements.append(
            QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement))));
        return 0;
    }

    /// Every statement run, from the messages sent ("F <length> Query "<text>"").
    QStringList serverStatements() const
    {
        if (!m_log)
            return {};
        std::fflush(m_log);
        std::rewind(m_log);
        QByteArray log;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_log)) > 0;)
            log.append(buffer, qsizetype(n));
        std::fseek(m_log, 0, SEEK_END);
        static const QRegularExpression message(QStringLiteral(R"re(^F\t\d+\tQuery\t "(.*)"$)re"),
                                                QRegularExpression::MultilineOption |
                                                    QRegularExpression::DotMatchesEverythingOption |
                                                    QRegularExpression::InvertedGreedinessOption);
        static const QRegularExpression prepare(QStringLiteral(R"(^PREPARE (\w+) AS (.*)$)"),
                                                QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression execute(QStringLiteral(R"(^EXECUTE (\w+)\b)"));
        QHash<QString, QString> prepared;
        QStringList statements;
        for (const QRegularExpressionMatch &m :
             message.globalMatch(QString::fromUtf8(log) + u'\n')) {
            const QString text = m.captured(1);
            if (const auto p = prepare.match(text); p.hasMatch())
                prepared.insert(p.captured(1), p.captured(2));
            else if (const auto e = execute.match(text); e.hasMatch())
                statements.append(prepared.value(e.captured(1)));
            else
                statements.append(text);
        }
        return statements;
    }

    sqlite3 *m_handle;
    bool m_server;
    PGconn *m_pg = nullptr;
    std::FILE *m_log = nullptr;
    QStringList m_statements;
};

/// Answers a modal lookup dialog. Message boxes that show up on their own (before the
/// dialog is inspected) are answered with OK and their texts kept. The dialog is handed
/// to `inspect` one timer tick after it is first seen, so that its show handler has
/// run; it is cancelled afterwards if still open.
class DialogDriver
{
public:
    /// With `mustShow` false, a dialog that never comes up is what the test expects.
    explicit DialogDriver(std::function<void(QDialog *)> inspect, bool mustShow = true,
                          int limitMs = 15000)
        : m_state(std::make_shared<State>())
    {
        m_state->inspect = std::move(inspect);
        m_state->clock.start();
        std::weak_ptr<State> weak = m_state;
        QObject::connect(&m_state->timer, &QTimer::timeout, [weak, limitMs, mustShow] {
            auto s = weak.lock();
            if (!s || s->done)
                return;
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                s->messages.append(box->text());
                answerBox(box);
                return;
            }
            auto *dialog = qobject_cast<QDialog *>(modal);
            if (dialog && dialog->isVisible()) {
                if (s->seen != dialog) {
                    s->seen = dialog;
                    return;
                }
                s->done = true;
                s->timer.stop();
                QPointer<QDialog> guard = dialog;
                s->inspect(dialog);
                s->inspected = true;
                if (guard && guard->isVisible())
                    guard->reject();
                return;
            }
            if (s->clock.elapsed() > limitMs) {
                s->done = true;
                s->timer.stop();
                if (mustShow)
                    ADD_FAILURE() << "the lookup dialog did not come up";
            }
        });
        m_state->timer.start(5);
    }
    ~DialogDriver() { m_state->timer.stop(); }
    DialogDriver(const DialogDriver &) = delete;
    DialogDriver &operator=(const DialogDriver &) = delete;

    bool inspected() const { return m_state->inspected; }
    /// Texts of the message boxes answered outside `inspect`.
    QStringList messages() const { return m_state->messages; }

private:
    struct State
    {
        std::function<void(QDialog *)> inspect;
        QPointer<QDialog> seen;
        QTimer timer;
        QElapsedTimer clock;
        QStringList messages;
        bool done = false;
        bool inspected = false;
    };
    std::shared_ptr<State> m_state;
};

/// Answers the next message box (inside a handler that the test starts) with OK.
class MessageAnswer
{
public:
    MessageAnswer() : m_state(std::make_shared<State>())
    {
        std::weak_ptr<State> weak = m_state;
        QObject::connect(&m_state->timer, &QTimer::timeout, [weak] {
            auto s = weak.lock();
            if (!s)
                return;
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                s->texts.append(box->text());
                answerBox(box);
            }
        });
        m_state->timer.start(5);
    }
    QStringList texts() const { return m_state->texts; }

private:
    struct State
    {
        QTimer timer;
        QStringList texts;
    };
    std::shared_ptr<State> m_state;
};

/// Picks the entry `text` of the next popup menu with the keyboard.
inline void pickFromNextMenu(const QString &text)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        timer->stop();
        timer->deleteLater();
        for (QAction *action : menu->actions()) {
            if (action->text() == text) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        ADD_FAILURE() << "menu has no entry " << text.toStdString();
        menu->close();
    });
    timer->start(5);
}

/// Clicks a cell of a grid (in the grid's row and column numbering).
inline void clickCell(QTableView *view, int row, int column, bool twice = false)
{
    const QRect rect = view->visualRect(view->model()->index(row, column));
    // A double click arrives as a click followed by the double-click event.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    if (twice)
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

/// The display texts of one column of a grid, top to bottom.
inline QStringList gridColumn(QTableView *view, int column)
{
    QStringList values;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        values.append(view->model()->index(row, column).data().toString());
    return values;
}

} // namespace lookuptest
