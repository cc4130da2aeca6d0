#include "hud/WaitPopup.h"

#include <cmath>

#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "hud/PopupWidgets.h"

namespace vexor::hud {

void WaitPopup::BuildPrefab(engine::Node& root) {
    using namespace widgets;
    auto& popup = *root.AddComponent<WaitPopup>();
    Backdrop(Stretch(root, "Overlay"), {0, 0, 0, 0.7f});
    engine::Node& spinner = Box(root, "Spinner", {0, 40}, {96, 96});
    Backdrop(spinner, kButtonColour).fillAmount = 0.75f;
    popup._spinner = &spinner;
    Label(root, "Label", "Please wait...", {0, -60});
}

void WaitPopup::Update() {
    engine::Node* spinner = _spinner.Get();
    if (!spinner)
        return;
    Vec3 rotation = spinner->LocalRotation();
    rotation.z =
        std::fmod(rotation.z - kSpinDegreesPerSecond * GetEngine().UnscaledDeltaTime(), 360.0f);
    spinner->SetLocalRotation(rotation);
}

}  // namespace vexor::hud
