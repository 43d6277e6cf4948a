#include "reports/showformulario.h"

#include "data/globalroutines.h"
#include "forms/messages.h"
#include "reports/clockcheck.h"

#include <QDialog>
#include <memory>

namespace reports {

QString clockWarningText()
{
    return QStringLiteral("Data/hora do servidor é muito diferente do computador local.");
}

void ShowFormulario(QDialog *Form, bool Modal, const std::function<QDateTime()> &serverClock,
                    const std::function<QDateTime()> &localClock)
{
    // A modal window is ours to release however the call ends.
    std::unique_ptr<QDialog> owned(Modal ? Form : nullptr);
    const QDateTime server = serverClock ? serverClock() : GetDataHoraServidor();
    const QDateTime local = localClock ? localClock() : QDateTime::currentDateTime();
    if (!Modal) {
        Form->show();
        return;
    }
    if (!clocksAgree(server, local)) {
        forms::showWarning(nullptr, clockWarningText());
        return;
    }
    Form->exec();
}

} // namespace reports
