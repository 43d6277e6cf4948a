#pragma once

// Fills the platform print dialog as a user would: print to file, the file name, the
// page range (none: all pages), then OK.

#include <QLineEdit>
#include <QPrintDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace r10test {

inline void printToFile(QPrintDialog *dialog, const QString &file, int from = 0, int to = 0)
{
    auto *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    ASSERT_NE(fileName, nullptr) << "print to file is offered";
    fileName->setText(file);
    if (from > 0) {
        auto *range = dialog->findChild<QRadioButton *>(QStringLiteral("printRange"));
        auto *first = dialog->findChild<QSpinBox *>(QStringLiteral("from"));
        auto *last = dialog->findChild<QSpinBox *>(QStringLiteral("to"));
        ASSERT_TRUE(range && first && last);
        range->setChecked(true);
        last->setValue(to);
        first->setValue(from);
    }
    dialog->accept();
}

} // namespace r10test
