// The batch PDF request as r10host takes it from its command line: the input is the
// argument list, NUL-separated. Options that parse must carry no control character in
// any value that reaches the module's request.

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

bool hasControlCharacter(const std::string &v)
{
    for (const unsigned char c : v) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string error;
    const std::optional<host::HostOptions> options = host::parseHostOptions(arguments(data, size), error);
    if (!options)
        return 0;
    std::vector<std::string> values = {options->paramsFile, options->modulePath, options->pdfFile,
                                       options->date.value_or(std::string())};
    for (const auto *list : {&options->habilitations, &options->lots, &options->chambers, &options->ages})
        values.insert(values.end(), list->begin(), list->end());
    for (const std::string &v : values) {
        if (hasControlCharacter(v))
            std::abort();
    }
    return 0;
}
