#pragma once

// Fills the platform print dialog as a user would: print to file and the file name, or
// a printer and the copies; the page range (none: all pages); then OK.

#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace r10test {

inline void choosePageRange(QPrintDialog *dialog, int from, int to)
{
    if (from <= 0)
        return;
    auto *range = dialog->findChild<QRadioButton *>(QStringLiteral("printRange"));
    auto *first = dialog->findChild<QSpinBox *>(QStringLiteral("from"));
    auto *last = dialog->findChild<QSpinBox *>(QStringLiteral("to"));
    ASSERT_TRUE(range && first && last);
    range->setChecked(true);
    last->setValue(to);
    first->setValue(from);
}

inline void printToFile(QPrintDialog *dialog, const QString &file, int from = 0, int to = 0)
{
    auto *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    ASSERT_NE(fileName, nullptr) << "print to file is offered";
    fileName->setText(file);
    choosePageRange(dialog, from, to);
    dialog->accept();
}

inline void printOn(QPrintDialog *dialog, const QString &printer, int copies, int from = 0,
                    int to = 0)
{
    auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
    ASSERT_NE(printers, nullptr);
    const int index = printers->findText(printer);
    ASSERT_GE(index, 0) << "the dialog does not offer " << printer.toStdString();
    printers->setCurrentIndex(index);
    choosePageRange(dialog, from, to);
    auto *count = dialog->findChild<QSpinBox *>(QStringLiteral("copies"));
    ASSERT_NE(count, nullptr);
    count->setValue(copies);
    dialog->accept();
}

} // namespace r10test
