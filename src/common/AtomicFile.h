#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "common/Result.h"

namespace vexor {

// Replaces `file` with `bytes` so that a reader, a crash or a power cut sees
// the old file or the new one, never a torn one: a temp file beside it is
// written in full, flushed, renamed over it, and the folder is flushed so the
// rename lasts. The file gets exactly `mode` (0600 for anything secret). On
// failure the old file is as it was, no temp file is left, and the error
// names the file and the cause. The folder must exist.
Status WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode);

}  // namespace vexor
