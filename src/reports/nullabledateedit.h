#pragma once

#include <QDate>
#include <QLineEdit>

namespace reports {

/// A date edit with masked input ("dd/mm/yyyy") that may be left empty: an empty or
/// incomplete text is no date at all.
class NullableDateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NullableDateEdit(QWidget *parent = nullptr);

    /// The typed date, or an invalid QDate when the edit is empty or not a date.
    QDate date() const;
    /// Shows the date; an invalid date empties the edit.
    void setDate(const QDate &date);
    void clearDate();
};

} // namespace reports
