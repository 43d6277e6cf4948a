#include "engine/pdf/deflate.h"

#include <libdeflate.h>
#include <memory>

namespace engine::pdf {

namespace {
// Level 4 writes R10's content streams about 5% larger than level 6 in about 60% of
// the time (a day at the largest scale: 5.05 MB against 4.83 MB, 0.12 s less).
constexpr int kLevel = 4;

struct CompressorFree
{
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};
} // namespace

QByteArray deflate(const QByteArray &data)
{
    // One compressor per thread: it holds its tables, about 0.5 MB, between calls.
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(kLevel));
    QByteArray out;
    out.resize(qsizetype(libdeflate_zlib_compress_bound(compressor.get(), size_t(data.size()))));
    const size_t size = libdeflate_zlib_compress(
        compressor.get(), data.constData(), size_t(data.size()), out.data(), size_t(out.size()));
    out.resize(qsizetype(size));
    return out;
}

} // namespace engine::pdf
