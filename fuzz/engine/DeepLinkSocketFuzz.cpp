// A second instance, or anything else of the same user, writes into the
// running client's link socket: whatever arrives is read off the socket,
// parsed, and either delivered as a link or dropped, never a crash. Each
// input is sent as one peer would send it (written, then closed).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/Log.h"
#include "engine/platform/DeepLinkService.h"

namespace {

using vexor::engine::DeepLink;
using vexor::engine::DeepLinkService;

struct Listener {
    Listener()
        : socket(std::filesystem::temp_directory_path() /
                 ("vexor-deeplink-fuzz-" + std::to_string(::getpid()) + ".sock")),
          service(socket) {
        vexor::Log::SetSink([](vexor::LogLevel, std::string_view, std::string_view) {});
        if (service.Start("") != DeepLinkService::Role::Listening)
            std::abort();
        service.SetHandler([](const DeepLink& link) {
            if (link.url.empty())
                std::abort();  // only parsed links are delivered
        });
    }
    std::filesystem::path socket;
    DeepLinkService service;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Listener listener;
    if (!DeepLinkService::Forward(listener.socket,
                                  std::string_view(reinterpret_cast<const char*>(data), size)))
        std::abort();  // the listener is there
    listener.service.Poll();
    listener.service.Poll();
    return 0;
}
