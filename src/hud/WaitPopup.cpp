/*
 * Builds the waiting popup's overlay, spinner and label, and turns the spinner a little each
 * frame.
 */
#include "hud/WaitPopup.h"

#include <cmath>

#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "hud/PopupFrame.h"
#include "hud/UiKit.h"

namespace vexor::hud {

void WaitPopup::BuildPrefab(engine::Node& root) {
    using namespace kit;
    auto& popup = *root.AddComponent<WaitPopup>();
    PopupFrame::BuildOverlay(root);
    engine::Node& spinner = Box(root, "Spinner", {0, 40}, {96, 96});
    Backdrop(spinner, kAccentColour).fillAmount = 0.75f;
    popup._spinner = &spinner;
    Label(root, "Label", "Please wait...", {0, -60});
}

void WaitPopup::Update() {
    engine::Node* spinner = _spinner.Get();
    if (!spinner)
        return;
    Vec3 rotation = spinner->LocalRotation();
    // Subtracting turns it towards negative angles: a frame of 0.1 s takes off 27 degrees. fmod
    // keeps the angle within one turn, and unscaled time keeps it moving while game time is
    // stopped.
    rotation.z =
        std::fmod(rotation.z - kSpinDegreesPerSecond * GetEngine().UnscaledDeltaTime(), 360.0f);
    spinner->SetLocalRotation(rotation);
}

}  // namespace vexor::hud
