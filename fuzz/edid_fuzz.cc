// EDID decoding: any blob decodes or is refused; what decodes becomes the
// generated monitor description, which must be a well-formed database file
// that the database reader reads without its fatal report. An input whose
// first byte is odd stands for the 128 bytes after it with the fixed header
// and a correct checksum, so that the decoding itself is reached.
#include "dbsection.h"
#include "devinfodb.h"
#include "edid.h"
#include "fuzz_target.h"
#include "monitor.h"

#include <numeric>
#include <vector>

namespace {

[[noreturn]] void generated_file_refused()
{
    fuzz::check(false, "the generated monitor description is a well-formed database file");
    std::abort();
}

std::vector<uint8_t> base_block(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> block(devprober::kEdidBlockSize, 0);
    std::copy(data, data + std::min(size, block.size()), block.begin());
    const uint8_t header[8] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
    std::copy(std::begin(header), std::end(header), block.begin());
    block.back() = 0;
    block.back() = static_cast<uint8_t>(256 - std::accumulate(block.begin(), block.end(), 0u) % 256);
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> blob(data, data + size);
    if (size > 0 && (data[0] & 1))
        blob = base_block(data + 1, size - 1);
    std::optional<devprober::Edid> edid = devprober::decode_edid(blob);
    if (!edid)
        return 0;
    devprober::diagonal_inches(*edid);
    devprober::MonitorIdentity identity = devprober::monitor_identity(*edid, "/nonexistent/pnp.ids");
    std::string description = devprober::monitor_description(*edid, identity);

    static fuzz::InputFile file;
    file.write(description);
    devcatalog::set_fatal_handler(generated_file_refused);
    for (const char *name : {"MONITOR_DESCRIPTION", "PREADJUSTED_TIMING"}) {
        devcatalog::Stream stream = devcatalog::open_stream(file.path());
        while (devcatalog::Section section{devinfodb_rdkeyvalsec(stream.get(), name, nullptr, nullptr)}) {
        }
    }
    devcatalog::Stream stream = devcatalog::open_stream(file.path());
    devcatalog::ArraySection timings{devinfodb_rdarraysec(stream.get(), "ESTABLISHED_TIMINGS")};
    return 0;
}
