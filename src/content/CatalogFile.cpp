/*
 * Reads a whole file into memory, asking for its size first so that one above 16 MiB is refused
 * before its content is read. Failures come back as a ContentError with an empty inner path, since
 * they concern the file as a whole.
 */
#include "content/CatalogFile.h"

#include <fstream>
#include <iterator>

namespace vexor::content {

namespace {
// Far above any real catalogue; keeps a wrong path from reading a huge file.
constexpr std::uintmax_t kMaxCatalogBytes = 16u << 20;
}  // namespace

ContentResult<std::vector<std::uint8_t>> ReadCatalogFile(const std::filesystem::path& file) {
    std::error_code error;
    // With an error_code, a missing file is reported here instead of throwing.
    auto size = std::filesystem::file_size(file, error);
    if (error)
        return ContentError{file.string(), "", "cannot open the catalogue: " + error.message()};
    if (size > kMaxCatalogBytes)
        return ContentError{file.string(), "", "the catalogue is too large"};
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return ContentError{file.string(), "", "cannot open the catalogue"};
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad())
        return ContentError{file.string(), "", "cannot read the catalogue"};
    // An empty file yields an empty vector and counts as success.
    return bytes;
}

}  // namespace vexor::content
