/*
 * A line edit that holds its date only as masked text, written by setDate() and parsed again by
 * date().
 */
#include "reports/nullabledateedit.h"

namespace reports {

NullableDateEdit::NullableDateEdit(QWidget *parent) : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99/99/9999;_"));
}

QDate NullableDateEdit::date() const
{
    // With nothing typed the mask leaves just the slashes, which parse as no date.
    return QDate::fromString(text(), QStringLiteral("dd/MM/yyyy"));
}

void NullableDateEdit::setDate(const QDate &date)
{
    if (date.isValid())
        setText(date.toString(QStringLiteral("dd/MM/yyyy")));
    else
        clearDate();
}

void NullableDateEdit::clearDate()
{
    clear();
}

} // namespace reports
