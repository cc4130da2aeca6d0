/*
 * Holds the process-wide services and low-memory handler in function-local statics, built on first
 * use. Current falls back to a headless instance whenever no services are installed.
 */
#include "engine/platform/PlatformServices.h"

#include "engine/platform/PlatformHeadless.h"

namespace vexor::engine {
namespace {

std::unique_ptr<PlatformServices>& Installed() {
    static std::unique_ptr<PlatformServices> services;
    return services;
}

std::function<void()>& LowMemoryHandler() {
    static std::function<void()> handler;
    return handler;
}

}  // namespace

void PlatformServices::SetLowMemoryHandler(std::function<void()> handler) {
    LowMemoryHandler() = std::move(handler);
}

void PlatformServices::RaiseLowMemory() {
    if (auto handler = LowMemoryHandler())  // a copy: the handler may replace itself
        handler();
}

PlatformServices& PlatformServices::Current() {
    static PlatformHeadless fallback;
    auto& installed = Installed();
    return installed ? *installed : fallback;
}

// Destroys the replaced services, so a reference obtained earlier from Current must not outlive
// this call.
void PlatformServices::SetCurrent(std::unique_ptr<PlatformServices> services) {
    Installed() = std::move(services);
}

}  // namespace vexor::engine
