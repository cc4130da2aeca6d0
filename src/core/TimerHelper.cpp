/*
 * Measures elapsed real time by subtracting a stored start from Now, which reads the application's
 * clock or, without an application, a steady clock counted from its first use here.
 */
#include "core/TimerHelper.h"

#include <chrono>

#include "engine/scene/Application.h"

namespace vexor::core {

TimerHelper TimerHelper::Create() {
    TimerHelper timer;
    timer.Reset();
    return timer;
}

void TimerHelper::Reset() {
    time = Now();
}

float TimerHelper::GetMillisecs() const {
    // Subtracts in double before narrowing: at 86400 s a float steps by about 8 ms, too coarse for
    // a 16 ms interval.
    return static_cast<float>((Now() - time) * 1000.0);
}

double TimerHelper::Now() {
    if (engine::Application* app = engine::Application::Current()) {
        return app->GetClock().Now();
    }
    // Outside an application: the process's own steady time.
    using Steady = std::chrono::steady_clock;
    static const Steady::time_point start = Steady::now();
    return std::chrono::duration<double>(Steady::now() - start).count();
}

}  // namespace vexor::core
