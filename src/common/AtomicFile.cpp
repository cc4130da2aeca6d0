#include "common/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vexor {
namespace {

// 0 once every byte is written, else the errno of the failure.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        // No progress on a regular file means the disk took nothing more.
        if (written == 0)
            return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// 0 once the temp file holds `bytes` with `mode` on disk and is closed.
int FillAndClose(int fd, std::string_view bytes, mode_t mode) {
    int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (error == 0)
        error = WriteAll(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // A failed close can be the first report of a failed write.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

// Without this the rename may not survive a power cut. Some file systems
// cannot sync a folder; the data itself is already safe by then.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Status WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
    // mkostemp opens with O_EXCL: a name planted beside the file is never
    // followed, and two writers never share a temp file.
    std::string temp = file.string() + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return Status::Fail("cannot create a file beside " + file.string() + ": " +
                            std::strerror(errno));
    int error = FillAndClose(fd, bytes, mode);
    if (error == 0 && ::rename(temp.c_str(), file.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return Status::Fail("cannot write " + file.string() + ": " + std::strerror(error));
    }
    SyncFolder(file.has_parent_path() ? file.parent_path() : std::filesystem::path("."));
    return Status::Ok();
}

}  // namespace vexor
