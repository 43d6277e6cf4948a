// The batch PDF request as r10host builds it from its command line: the input is the
// argument list, NUL-separated. A request that parses must carry every option as one
// line of its own, so that no value can add items to it.

#include "hostoptions.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> arguments(const uint8_t *data, size_t size)
{
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(char(data[i]));
    }
    return args;
}

std::size_t lineCount(const std::string &text)
{
    std::size_t lines = 0;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string error;
    const std::optional<host::HostOptions> options = host::parseHostOptions(arguments(data, size), error);
    if (!options)
        return 0;
    const std::string request = options->pdfRequest();
    if (options->pdfFile.empty())
        return request.empty() ? 0 : (std::abort(), 0);
    const std::size_t expected = 1 + (options->line ? 1 : 0) + (options->date ? 1 : 0)
                                 + (options->situation ? 1 : 0) + options->habilitations.size()
                                 + options->lots.size() + options->chambers.size() + options->ages.size();
    if (lineCount(request) != expected || request.find('\r') != std::string::npos)
        std::abort();
    return 0;
}
