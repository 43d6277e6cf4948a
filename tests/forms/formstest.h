#pragma once

// Small shared fixtures of the form tests.

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace formstest {

/// Sets the process locale (the source of the decimal separator) for one scope.
class LocaleScope
{
public:
    explicit LocaleScope(const QLocale &locale) : m_saved(QLocale())
    {
        QLocale::setDefault(locale);
    }
    ~LocaleScope() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

inline QLocale brazil()
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

inline QLocale plainC()
{
    return QLocale::c();
}

/// Shows a top-level widget and waits until it is the active window, so focus
/// and key events reach it as they would on a desktop.
inline bool showActive(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

} // namespace formstest
