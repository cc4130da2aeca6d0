// The settings file is read back from disk at every start.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "common/Log.h"
#include "engine/platform/Settings.h"

namespace {

// One file for the whole run, removed at exit.
struct Scratch {
    Scratch() : path("/tmp/vexor-settings-fuzz-" + std::to_string(::getpid()) + ".json") {
        vexor::Log::SetSink([](auto, auto, auto) {});
    }
    ~Scratch() { std::remove(path.c_str()); }
    std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Scratch scratch;
    std::ofstream(scratch.path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    vexor::engine::Settings settings(scratch.path);
    for (const char* key : {"FPS", "user_id", "MuteSound", "volume"}) {
        settings.GetInt(key);
        settings.GetFloat(key);
        settings.GetString(key);
        settings.GetBool(key);
    }
    return 0;
}
