#pragma once

#include <cstdint>

namespace vexor::match {

// What PlayerSensor asks the task manager about a "Tasks_" object. The task
// manager provides it as a component under the world's node; while none
// exists, task objects are not sensed.
class SensorTaskQuery {
  public:
    // The local player still has tasks to do and `number` is one of its own
    // task objects on the map whose task is not done yet.
    virtual bool IsOpenTaskObject(std::int32_t number) const = 0;
    // The local player still has sabotage fixes to do and `number` is the
    // task object of one of them.
    virtual bool IsOpenSabotageFix(std::int32_t number) const = 0;

  protected:
    ~SensorTaskQuery() = default;
};

}  // namespace vexor::match
