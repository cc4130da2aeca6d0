#include "engine/platform/PlatformServices.h"

#include "engine/platform/PlatformHeadless.h"

namespace vexor::engine {
namespace {

std::unique_ptr<PlatformServices>& Installed() {
    static std::unique_ptr<PlatformServices> services;
    return services;
}

}  // namespace

PlatformServices& PlatformServices::Current() {
    static PlatformHeadless fallback;
    auto& installed = Installed();
    return installed ? *installed : fallback;
}

void PlatformServices::SetCurrent(std::unique_ptr<PlatformServices> services) {
    Installed() = std::move(services);
}

}  // namespace vexor::engine
