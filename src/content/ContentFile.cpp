/*
 * Loads a file's raw bytes in one go, with a size limit of 16 MiB checked before the stream is
 * opened. It does not look at the format; that is left to whoever takes the bytes.
 */
#include "content/ContentFile.h"

#include <fstream>
#include <iterator>

namespace vexor::content {

namespace {
// Far above any real content file; keeps a wrong path from reading a huge file.
constexpr std::uintmax_t kMaxContentBytes = 16u << 20;
}  // namespace

ContentResult<std::vector<std::uint8_t>> ReadContentFile(const std::filesystem::path& file) {
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    if (error)
        return ContentError{file.string(), "", "cannot open the file: " + error.message()};
    // A file of exactly the limit still passes.
    if (size > kMaxContentBytes)
        return ContentError{file.string(), "", "the file is too large"};
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return ContentError{file.string(), "", "cannot open the file"};
    // Stream buffer iterators take every byte as it is, whereas formatted reading would skip
    // whitespace bytes.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad())
        return ContentError{file.string(), "", "cannot read the file"};
    return bytes;
}

}  // namespace vexor::content
