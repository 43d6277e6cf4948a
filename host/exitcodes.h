#pragma once

#include "module/r10report.h"

namespace host {

/// r10host's exit statuses. A scheduler (cron, a systemd unit) tells by the number alone
/// what went wrong; the message on standard error says the details. Numbers are part of
/// the interface: they never change meaning.
enum ExitCode : int {
    ExitDone = 0,            ///< everything asked for is done
    ExitFailure = 1,         ///< the module could not be loaded or refused the call
    ExitUsage = 2,           ///< the command line or the configuration is wrong
    ExitNothingToReport = 3, ///< no chamber opening passes the filters (no slaughter)
    ExitIncomplete = 4,      ///< an archive ended with line-days missing or failed
    ExitDatabase = 5,        ///< the database refused the connection or a statement
    ExitFile = 6,            ///< an output (file, folder, printer) could not be written
    ExitDivergent = 7,       ///< an archive found files changed since their run
};

struct ExitCodeText
{
    ExitCode code;
    const char *meaning; ///< for --help and the man page, in the operator's language
};

inline constexpr ExitCodeText kExitCodeTexts[] = {
    {ExitDone, "concluído"},
    {ExitFailure, "o módulo não pôde ser carregado ou recusou a chamada"},
    {ExitUsage, "linha de comando ou configuração errada (opção, valor que a planta não tem ou "
                "que o usuário não pode usar, arquivo de parâmetros, configurações do módulo, "
                "sem tela para --window)"},
    {ExitNothingToReport, "nada a relatar: nenhuma abertura de câmara com os filtros "
                          "(no arquivo: nenhum dia com aberturas)"},
    {ExitIncomplete, "arquivo incompleto: dias faltando ou com erro (o índice diz quais)"},
    {ExitDatabase, "banco de dados: conexão, login ou consulta recusados"},
    {ExitFile, "saída: arquivo, pasta ou impressora não pôde ser gravado, ou não ficaria "
               "íntegro (fontes)"},
    {ExitDivergent, "arquivo divergente: arquivos alterados desde a gravação foram movidos para "
                    "divergentes/ e refeitos"},
};

/// The exit status of a batch export's R10PdfStatus.
constexpr ExitCode exitCodeForStatus(int status)
{
    switch (status) {
    case R10_PDF_OK:
        return ExitDone;
    case R10_PDF_BAD_REQUEST:
        return ExitUsage;
    case R10_PDF_REPORT_ERROR:
    case R10_PDF_CONNECT_ERROR:
        return ExitDatabase;
    case R10_PDF_FILE_ERROR:
        return ExitFile;
    case R10_PDF_INCOMPLETE:
        return ExitIncomplete;
    case R10_PDF_NOTHING_TO_REPORT:
        return ExitNothingToReport;
    case R10_PDF_DIVERGENT:
        return ExitDivergent;
    default:
        return ExitFailure;
    }
}

} // namespace host
