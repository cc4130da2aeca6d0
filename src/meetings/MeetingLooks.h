#pragma once

#include <memory>
#include <string>

namespace vexor::meetings {

// Where a hat sits in one of the meeting's pictures; drawn mirrored left to
// right (scale (-Scale, Scale)).
struct HatPlace {
    float X = 0;
    float Y = 0;
    float Scale = 0;
};

// The hat looks of the meeting's cards and ejection screen. The client
// installs one over its customization; while none is installed no hats are
// drawn. Hat indices count from 0 (hat number - 1). Main thread only.
class MeetingLooks {
  public:
    virtual ~MeetingLooks() = default;
    // Empty for an index without a hat.
    virtual std::string HatSprite(int hatIndex) const = 0;
    virtual HatPlace ChatPlace(int hatIndex) const = 0;
    virtual HatPlace EjectionPlace(int hatIndex) const = 0;

    static MeetingLooks* Current();
    static void SetCurrent(std::unique_ptr<MeetingLooks> looks);
};

}  // namespace vexor::meetings
