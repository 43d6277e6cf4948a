#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace db::sql {

/// A `:name` parameter placeholder in an SQL text.
struct Placeholder
{
    int position = 0; ///< index of the ':' in the text
    int length = 0;   ///< the ':' and the name
    QString name;
};

/// Finds the parameter placeholders of an SQL text the way the server reads them, and
/// nothing else. A ':' inside a string literal (Oracle's q'[...]' quoting included), a
/// quoted name or a comment is text, and PL/SQL's ':=' and PostgreSQL's '::' cast are
/// operators. Any text is accepted: an unterminated literal or comment runs to the end,
/// and the server is the one to refuse it.
///
/// This is what a text sent to a server as written needs; the tokenizer is for texts
/// the embedded dialect rewrites.
class PlaceholderScanner
{
public:
    explicit PlaceholderScanner(const QString &text);

    const std::vector<Placeholder> &placeholders() const { return m_placeholders; }
    /// Names in order of occurrence, repeats included.
    QStringList names() const;
    /// The text with the placeholder of each index replaced by marker(index), every
    /// other character as written.
    QString replaced(const std::function<QString(int index)> &marker) const;

private:
    QString m_text;
    std::vector<Placeholder> m_placeholders;
};

} // namespace db::sql
