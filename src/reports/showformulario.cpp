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
    // The window is ours to release until a modeless one is on screen: a clock read
    // that fails must not leave it hidden and alive until unload.
    std::unique_ptr<QDialog> owned(Form);
    const QDateTime server = serverClock ? serverClock() : GetDataHoraServidor();
    const QDateTime local = localClock ? localClock() : QDateTime::currentDateTime();
    if (!Modal) {
        Form->show();
        owned.release();
        return;
    }
    if (!clocksAgree(server, local)) {
        forms::showWarning(nullptr, clockWarningText());
        return;
    }
    Form->exec();
}

} // namespace reports
