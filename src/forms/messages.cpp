/*
 * Runs the module's modal message boxes. The two named wrappers only choose an icon, and
 * showMessage() takes the title from it.
 */
#include "forms/messages.h"

#include <QApplication>
#include <QPointer>

namespace forms {

QString warningTitle()
{
    return QStringLiteral("Aviso");
}

QString informationTitle()
{
    return QStringLiteral("Informação");
}

void showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    if (!parent)
        parent = QApplication::activeWindow();
    // Any icon but Information gets the warning title, Critical and Question included.
    const QString title = icon == QMessageBox::Information ? informationTitle() : warningTitle();
    // Heap-allocated and guarded: the parent may be closed while the box runs its own loop.
    QPointer<QMessageBox> box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("forms.message"));
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    box->exec();
    // A parent destroyed during exec() took the box with it; the guard is then null and this
    // deletes nothing.
    delete box.data();
}

void showWarning(QWidget *parent, const QString &text)
{
    showMessage(parent, QMessageBox::Warning, text);
}

void showInformation(QWidget *parent, const QString &text)
{
    showMessage(parent, QMessageBox::Information, text);
}

} // namespace forms
