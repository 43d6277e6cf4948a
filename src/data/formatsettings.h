#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

/// The module's own format settings: taken from the system's regional settings (or
/// the locale the module's settings name), except the short date format, which the
/// module fixes at load.
struct TFormatSettings
{
    QString
        ShortDateFormat; ///< day/month/year pattern ("dd/mm/yyyy"); "/" stands for DateSeparator
    QChar DateSeparator;
    QChar TimeSeparator;
    QChar DecimalSeparator;
    QChar ThousandSeparator;
    /// The locale the separators come from; the printed report formats by it.
    QLocale Locale;

    /// The regional settings of the system as they stand.
    static TFormatSettings fromSystem();
    /// The settings of a named locale.
    static TFormatSettings fromLocale(const QLocale &locale);
};

/// Fixes the module's settings to the locale named (for example "pt_BR"), keeping the
/// short date format. A name Qt does not know leaves the settings as they are; returns
/// whether it was applied.
bool SetFormatLocale(const QString &name);

/// The module's settings in force.
TFormatSettings &FormatSettings();

/// Formats a date with a day/month/year pattern ("d", "dd", "m", "mm", "yy", "yyyy"),
/// writing the settings' date separator for every "/".
QString FormatDate(const QString &pattern, const QDate &date, const TFormatSettings &settings);

/// A text read as a number the way the module reads numbers: optional blanks around,
/// an optional sign, digits with the settings' decimal separator, an optional exponent.
/// Anything else, and an empty text, gives `defaultValue`.
double StrToFloatDef(const QString &text, double defaultValue, const TFormatSettings &settings);
