#pragma once

#include <QString>
#include <QStringList>

namespace db {
class ParameterList;
}

namespace module {

/// The host's connection parameter text: name=value lines separated by CR LF, CR or
/// LF. A line's name is what stands before its first "=", its value everything after
/// it, untrimmed. Names compare without regard to case; the first matching line wins;
/// a missing name gives an empty value. Lines without "=" name nothing.
class ConnectionParameterText
{
public:
    explicit ConnectionParameterText(const QString &text);
    /// Decodes the host's 8-bit text (the locale's encoding). Null is refused with
    /// a bad-request failure (std::invalid_argument once it leaves DBSyncXE).
    static ConnectionParameterText fromHost(const char *text);

    QString value(const QString &name) const;
    const QStringList &lines() const { return m_lines; }

    /// Sets "Database", "User_Name", "Password" from "SERVER NAME", "USER NAME",
    /// "PASSWORD", and the "DEFAULT COMPANY" entry from "DEFAULT COMPANY" (removed when
    /// empty).
    void applyTo(db::ParameterList &params) const;

private:
    QStringList m_lines;
};

} // namespace module
