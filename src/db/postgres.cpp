/*
 * Adapts a PostgreSQL connection to callers that expect Oracle's behaviour. configure() splits the
 * connection text, hands the keys Qt has setters for to those setters and requotes the others into
 * the option string. The remaining functions work on what the server sends back: logon errors,
 * lost connections and column names. No state is kept between calls.
 */
#include "db/postgres.h"

#include <QSqlDatabase>
#include <QStringList>

namespace db::postgres {

namespace {

// Splits "key=value key='quoted value'" as libpq does.
QList<QPair<QString, QString>> connInfoPairs(const QString &text)
{
    QList<QPair<QString, QString>> pairs;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        const int keyStart = i;
        while (i < n && text.at(i) != u'=' && !text.at(i).isSpace())
            ++i;
        const QString key = text.mid(keyStart, i - keyStart).trimmed();
        while (i < n && text.at(i).isSpace())
            ++i;
        // A word with no = after it ends the parsing; the pairs read so far are kept.
        if (i >= n || text.at(i) != u'=')
            break;
        ++i;
        while (i < n && text.at(i).isSpace())
            ++i;
        QString value;
        if (i < n && text.at(i) == u'\'') {
            ++i;
            while (i < n && text.at(i) != u'\'') {
                // A backslash makes the next character literal, so \' does not end the value.
                if (text.at(i) == u'\\' && i + 1 < n)
                    ++i;
                value += text.at(i++);
            }
            // Steps over the closing quote; for an unclosed value i ends at n + 1, which the loop
            // test also stops on.
            ++i;
        } else {
            while (i < n && !text.at(i).isSpace()) {
                if (text.at(i) == u'\\' && i + 1 < n)
                    ++i;
                value += text.at(i++);
            }
        }
        if (!key.isEmpty())
            pairs.append({key, value});
    }
    return pairs;
}

// Reverses the unescaping of connInfoPairs(): it's becomes 'it\'s'. Backslashes are doubled first,
// or the ones added before quotes would be doubled too.
QString quotedOption(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return u'\'' + escaped + u'\'';
}

} // namespace

void configure(QSqlDatabase &database, const QString &connInfo, const QString &userName,
               const QString &password)
{
    QStringList options;
    bool timeout = false;
    // Without an = the whole text is the database name, and host and port are not set here.
    if (!connInfo.contains(QLatin1Char('='))) {
        database.setDatabaseName(connInfo.trimmed());
    } else {
        for (const auto &[key, value] : connInfoPairs(connInfo)) {
            if (key == QLatin1String("dbname"))
                database.setDatabaseName(value);
            else if (key == QLatin1String("host"))
                database.setHostName(value);
            else if (key == QLatin1String("port"))
                database.setPort(value.toInt());
            else if (key == QLatin1String("user") || key == QLatin1String("password"))
                continue; // the host's user and password decide
            else {
                timeout = timeout || key == QLatin1String("connect_timeout");
                options << key + u'=' + quotedOption(value);
            }
        }
    }
    if (!timeout)
        options << QStringLiteral("connect_timeout=10");
    database.setConnectOptions(options.join(QLatin1Char(';')));
    database.setUserName(userName.trimmed().toUpper());
    database.setPassword(password);
}

QString logonMessage(const QString &serverMessage)
{
    // The role message needs both of its parts to match, since other missing objects are reported
    // with the same ending.
    if (serverMessage.contains(QLatin1String("password authentication failed")) ||
        serverMessage.contains(QLatin1String("no password supplied")) ||
        (serverMessage.contains(QLatin1String("role \"")) &&
         serverMessage.contains(QLatin1String("does not exist"))) ||
        serverMessage.contains(QLatin1String("permission denied for database")))
        return QStringLiteral("ORA-01017: invalid username/password; logon denied");
    return serverMessage.trimmed();
}

bool connectionFailure(const QString &message, const QString &sqlState)
{
    // Class 57P covers a server shutting down, while 57014, a cancelled query, stays a statement
    // error. The message texts catch failures the client library finds itself, which carry no
    // state code.
    return sqlState.startsWith(QLatin1String("08")) || sqlState.startsWith(QLatin1String("57P"))
           || message.contains(QLatin1String("terminating connection"))
           || message.contains(QLatin1String("server closed the connection"))
           || message.contains(QLatin1String("no connection to the server"))
           || message.contains(QLatin1String("could not receive data from server"))
           || message.contains(QLatin1String("could not send data to server"));
}

QString columnName(const QString &serverName)
{
    // total gives TOTAL, while Total holds a capital and is returned unchanged.
    return serverName == serverName.toLower() ? serverName.toUpper() : serverName;
}

} // namespace db::postgres
