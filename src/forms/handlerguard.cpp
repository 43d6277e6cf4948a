#include "forms/handlerguard.h"

#include "db/errors.h"
#include "forms/abort.h"
#include "forms/messages.h"

namespace forms {

QString errorMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Abort &) {
        return {};
    } catch (const db::DatabaseError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido");
    }
}

bool runHandler(QWidget *parent, std::function<void()> handler)
{
    if (!handler)
        return true;
    std::exception_ptr error;
    try {
        handler();
        return true;
    } catch (const Abort &) {
        return false;
    } catch (...) {
        error = std::current_exception();
    }
    // Shown outside the catch block so a handler failing inside the box's own loop
    // cannot nest an exception in flight.
    showWarning(parent, errorMessage(error));
    return false;
}

} // namespace forms
