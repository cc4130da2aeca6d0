/*
 * Owns the process-wide sink; replacing it destroys the old one, so don't hold on to Sink()'s
 * pointer.
 */
#include "engine/platform/Analytics.h"

namespace vexor::engine {
namespace {
std::unique_ptr<AnalyticsSink> g_sink;
}

void Analytics::SetSink(std::unique_ptr<AnalyticsSink> sink) {
    g_sink = std::move(sink);
}

AnalyticsSink* Analytics::Sink() {
    return g_sink.get();
}

}  // namespace vexor::engine
