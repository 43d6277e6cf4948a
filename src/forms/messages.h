#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace forms {

/// The module's standard message boxes: Portuguese title, one icon, a single OK
/// button, shown modally over `parent` (or the active window). They return when
/// the user (or a test answering the active modal widget) closes them.
void showWarning(QWidget *parent, const QString &text);
void showInformation(QWidget *parent, const QString &text);

/// The one routine behind both; the box carries the object name "forms.message".
void showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &text);

/// Window titles the boxes use.
QString warningTitle();
QString informationTitle();

} // namespace forms
