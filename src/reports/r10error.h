#pragma once

#include "common/failure.h"

namespace reports {

/// The report layer throws the common failure with the kind it decides on the spot.
using ErrorKind = common::FailureKind;
using R10Error = common::Failure;

/// A line the request names that the plant does not have, or that the user's companies
/// do not reach: the report, the workbook, the printout and the panel say it alike.
inline R10Error lineNotGranted(double line)
{
    return R10Error(ErrorKind::NotGranted,
                    QStringLiteral("A linha de produção %1 não existe ou não está disponível "
                                   "para o usuário.")
                        .arg(line, 0, 'g', 15));
}

} // namespace reports
