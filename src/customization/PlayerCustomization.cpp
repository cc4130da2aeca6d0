/*
 * Builds the customization popup's node tree, turns presses into server requests and redraws from
 * the match. RegisterPrefab registers BuildPrefab, which lays out the nodes and keeps references
 * to them; the first Initialize runs InitUI to make the colour slots and wire the slot presses. A
 * press sends a packet, the answer comes back as an event, and UpdateUI refills the shared Data
 * from the player list and hands it to Initialize. Those events are heard between Show and Hide.
 * Slots, tabs and pages are found by child index, so the order in which children are added matters
 * throughout.
 */
#include "customization/PlayerCustomization.h"

#include <string>

#include "core/Constants.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "customization/CustomizationManager.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "hud/ColourLabels.h"
#include "hud/UiKit.h"
#include "match/GameplayManager.h"
#include "protocol/PacketHelper.h"

namespace vexor::customization {

namespace {

namespace Names = core::EventNames;
using core::Game::Constants;

constexpr Vec2 kBodySize{1000, 620};
constexpr Vec2 kSlotSize{84, 84};
constexpr float kSlotStep = 96;
// GridPosition subtracts 2, the middle column of five, to centre a row; change the two together.
constexpr int kSlotsPerRow = 5;
constexpr Vec2 kPreviewPosition{-320, -20};
constexpr Vec2 kPreviewSize{200, 250};
constexpr Vec2 kPagePosition{170, -30};
constexpr Vec2 kPageSize{600, 460};
constexpr Color kFrameColour{0, 0, 0, 1};
constexpr Color kSlotBackColour{0.17f, 0.2f, 0.38f, 1};
constexpr Color kTakenColour{0.86f, 0.2f, 0.22f, 1};
constexpr Color kProgressColour{1, 1, 1, 0.45f};
// The frame of the chosen slot.
constexpr Color kChosenFrameColour = hud::kit::kAccentColour;

// Colour slot children.
constexpr std::size_t kFrame = 0;
// These indices follow the order in which ColourSlot adds its children. Moving a child there
// without changing them would recolour or hide the wrong one.
constexpr std::size_t kFill = 1;
constexpr std::size_t kTaken = 2;
constexpr std::size_t kColourProgress = 3;
constexpr std::size_t kColourName = 4;
// Hat and pet slot children.
constexpr std::size_t kIcon = 2;
// PictureSlot adds its children in this order. Its frame also comes first, so kFrame serves both
// kinds of slot.
constexpr std::size_t kSelected = 3;
constexpr std::size_t kPetProgress = 4;

// Fills rows from left to right and downwards. Index 0 lands at (-192, 130); index 7 is column 2
// of row 1, which gives (0, 34).
Vec2 GridPosition(int index) {
    return {(static_cast<float>(index % kSlotsPerRow) - 2) * kSlotStep,
            130 - static_cast<float>(index / kSlotsPerRow) * kSlotStep};
}

// Gives null for a missing slot, child or image, so callers can pass the result of a slot lookup
// unchecked.
engine::Image* ImageAt(engine::Node* slot, std::size_t child) {
    engine::Node* node = slot && child < slot->ChildCount() ? slot->Child(child) : nullptr;
    return node ? node->GetComponent<engine::Image>() : nullptr;
}

void ShowChild(engine::Node& slot, std::size_t child, bool show) {
    if (child < slot.ChildCount())
        slot.Child(child)->SetActive(show);
}

// The pivot sits on the bottom edge and the bar is moved down by half its height of 70, so that
// scaling y from 0 to 1 in FillProgress fills it upwards from the slot's lower edge. It stays
// hidden until a request starts.
engine::Node& Progress(engine::Node& slot) {
    engine::Node& bar = hud::kit::Box(slot, "Progress", {}, {70, 70});
    bar.Rect().pivot = {0.5f, 0};
    bar.Rect().anchoredPosition = {0, -35};
    hud::kit::Backdrop(bar, kProgressColour).raycastTarget = false;
    bar.SetActive(false);
    return bar;
}

// 0 frame, 1 back, 2 icon, 3 selected mark (, 4 progress bar for pets).
engine::Node& PictureSlot(engine::Node& page, int index, std::string icon, bool progress) {
    using namespace hud::kit;
    engine::Node& slot = Box(page, "Slot" + std::to_string(index), GridPosition(index), kSlotSize);
    slot.AddComponent<engine::Button>();
    Backdrop(Stretch(slot, "Frame"), kFrameColour).sprite = "rounded";
    Backdrop(Box(slot, "Back", {}, {74, 74}), kSlotBackColour).sprite = "rounded";
    engine::Image& picture = Backdrop(Box(slot, "Icon", {}, {64, 64}), {1, 1, 1, 1});
    // An empty name stands for "none" or for a sprite the manager could not give; both show the
    // faint ring. SetHat and SetPet later copy this sprite to the preview, so it is also the
    // source of the worn picture.
    picture.sprite = icon.empty() ? "ring" : std::move(icon);
    if (picture.sprite == "ring")
        picture.color = {1, 1, 1, 0.35f};  // "none"
    Backdrop(Box(slot, "Selected", {30, 30}, {22, 22}), kAccentColour).sprite = "circle";
    if (progress)
        Progress(slot);
    // Comes after the optional progress bar so that the loop reaches it too.
    for (std::size_t i = 0; i < slot.ChildCount(); ++i)
        if (auto* image = slot.Child(i)->GetComponent<engine::Image>())
            image->raycastTarget = false;
    return slot;
}

// 0 frame, 1 fill, 2 taken mark, 3 progress bar, 4 colour name.
engine::Node& ColourSlot(engine::Node& container, int index) {
    using namespace hud::kit;
    engine::Node& slot =
        Box(container, "Colour" + std::to_string(index), GridPosition(index), kSlotSize);
    slot.AddComponent<engine::Button>();
    Backdrop(Stretch(slot, "Frame"), kFrameColour).sprite = "rounded";
    Backdrop(Box(slot, "Fill", {}, {70, 70}),
             Constants::CharacterColors[static_cast<std::size_t>(index)])
        .sprite = "rounded";
    Label(slot, "Taken", "X", {}, kTitleSize, kTakenColour).GetNode().Rect().sizeDelta = {70, 70};
    Progress(slot);
    Label(slot, "Name", hud::ColourLabels::Name(index), {0, -52}, 14).GetNode().Rect().sizeDelta = {
        96, 20};
    return slot;
}

// Tabs are 150 apart, at x -20, 130 and 280. InitiateTabs recolours the children by position: 0
// back, 1 icon, 2 label.
engine::Node& Tab(engine::Node& header, int index, std::string_view label, std::string icon,
                  PlayerCustomization& popup) {
    using namespace hud::kit;
    engine::Node& tab = Box(header, "Tab" + std::to_string(index),
                            {static_cast<float>(index) * 150 - 20, 0}, {140, 56});
    // The handler holds a Ref rather than a plain pointer, so a press that arrives after the popup
    // is gone does nothing.
    Bind(*tab.AddComponent<engine::Button>(), [live = engine::Ref(&popup), index] {
        if (PlayerCustomization* p = live.Get())
            p->InitiateTabs(index);
    });
    Backdrop(Stretch(tab, "Back"), {1, 1, 1, 1}).sprite = "rounded";
    Backdrop(Box(tab, "Icon", {-44, 0}, {36, 36}), {1, 1, 1, 1}).sprite = std::move(icon);
    Label(tab, "Label", label, {18, 0}, kSmallSize).GetNode().Rect().sizeDelta = {90, 50};
    return tab;
}

// False without a match or for an unknown number, so such an event releases no lock.
bool IsLocalPlayer(int number) {
    match::GameplayManager* gm = match::GameplayManager::i();
    const match::GamePlayer* player = gm ? gm->GetPlayer(number) : nullptr;
    return player && player->IsCurrent;
}

engine::Node* ChildAt(engine::Node* parent, int index) {
    return parent && index >= 0 && static_cast<std::size_t>(index) < parent->ChildCount()
               ? parent->Child(static_cast<std::size_t>(index))
               : nullptr;
}

// The tabs, then the title and the back button (the header's last two).
engine::Node& BuildHeader(engine::Node& body, PlayerCustomization& popup) {
    using namespace hud::kit;
    engine::Node& header = Box(body, "Header", {0, 250}, {kBodySize.x, 60});
    Tab(header, 0, "Colour", "square", popup);
    Tab(header, 1, "Hat", "hat", popup);
    Tab(header, 2, "Pet", "pet", popup);
    Label(header, "Title", "Customize", {-320, 0}, kTitleSize).GetNode().Rect().sizeDelta = {300,
                                                                                             60};
    MakeButton(header, "Back", "Back", {400, 0}, Handler(popup, &PlayerCustomization::OnClickBack))
        .GetNode()
        .Rect()
        .sizeDelta = {140, 56};
    return header;
}

// Slot 0 is "none", slot n hat (or pet) n.
engine::Node& BuildWardrobe(engine::Node& pages, std::string name, bool pets) {
    engine::Node& page = hud::kit::Box(pages, std::move(name), {}, kPageSize);
    const CustomizationManager* manager = CustomizationManager::i();
    const int count = pets ? CustomizationManager::kPetCount : manager ? manager->HatCount() : 0;
    // The bound is inclusive because of the "none" slot: six pets make seven slots. Slot 0 asks
    // for index -1, which yields an empty name and so the ring. Without a manager the hat page has
    // just slot 0, while the pet page keeps its seven slots, all with rings.
    for (int n = 0; n <= count; ++n) {
        std::string sprite;
        if (manager)
            sprite = pets ? manager->GetSpriteForPet(n - 1) : manager->GetSpriteForHat(n - 1);
        PictureSlot(page, n, std::move(sprite), pets);
    }
    return page;
}

}  // namespace

void PlayerCustomization::Data::Reset() {
    ColorIndex = 0;
    HatNumber = 0;
    PetNumber = 0;
    TakenSlots.assign(Constants::CharacterColors.size(), false);
}

// Made on first use and then shared. UpdateUI hands this same object to the popup, so refilling it
// also changes what _data shows, and code must not keep it as a snapshot of an earlier state.
const std::shared_ptr<PlayerCustomization::Data>& PlayerCustomization::PreAllocData() {
    static const std::shared_ptr<Data> data = [] {
        auto made = std::make_shared<Data>();
        made->Reset();
        return made;
    }();
    return data;
}

// Without a match the reset values stay: colour 0, no hat, no pet. A colour index beyond the table
// marks no slot as taken, yet is still copied as the local player's own, which Initialize has to
// cope with.
void PlayerCustomization::FillFromMatch(Data& data) {
    data.Reset();
    const match::GameplayManager* gm = match::GameplayManager::i();
    if (!gm)
        return;
    for (const match::GamePlayer& player : gm->GetPlayers()) {
        if (player.ColorIndex < data.TakenSlots.size())
            data.TakenSlots[player.ColorIndex] = true;
        if (player.IsCurrent) {
            data.ColorIndex = player.ColorIndex;
            data.HatNumber = player.HatNumber;
            data.PetNumber = player.PetNumber;
        }
    }
}

void PlayerCustomization::RegisterPrefab(engine::Resources& resources) {
    resources.Register(std::string(kResourcePath), &PlayerCustomization::BuildPrefab);
}

// Lays out the nodes and stores references to those that later calls change. The tabs, the back
// button and the toggle get their handlers here; the slots get theirs in InitUI.
void PlayerCustomization::BuildPrefab(engine::Node& root) {
    using namespace hud::kit;
    auto& popup = *root.AddComponent<PlayerCustomization>();
    popup._frame = hud::PopupFrame::Build(root, kBodySize);
    engine::Node& body = *popup._frame.body.Get();
    popup._headerTabs = &BuildHeader(body, popup);

    engine::Node& preview = Box(body, "Preview", kPreviewPosition, kPreviewSize);
    popup._characterBody = &Backdrop(preview, Constants::CharacterColors[0]);
    popup._characterBody->sprite = "avatar";
    popup._hatCharacter = &Box(preview, "Hat", {}, {140, 140});
    Backdrop(*popup._hatCharacter, {1, 1, 1, 1}).raycastTarget = false;
    popup._petCharacter = &Box(preview, "Pet", {120, -100}, {80, 80});
    Backdrop(*popup._petCharacter, {1, 1, 1, 1}).raycastTarget = false;

    // Pages are added in the order of the header's tabs: colours 0, hats 1, pets 2. InitiateTabs
    // uses one index for both, so a new page needs its tab at the same position.
    engine::Node& pages = Box(body, "Tabs", kPagePosition, kPageSize);
    popup._Tabs = &pages;
    engine::Node& colours = Box(pages, "Colours", {}, kPageSize);
    popup._colorSlots = &Box(colours, "Slots", {}, kPageSize);
    popup._labelsToggle =
        &MakeToggle(colours, "ColourLabels", "Colour names and patterns", {0, -170},
                    Handler(popup, &PlayerCustomization::OnToggleColourLabels));
    // Clear of the check box at the toggle's left edge.
    popup._labelsToggle->GetNode().FindChild("Label")->Rect().anchoredPosition = {24, 0};
    popup._hatSlots = &BuildWardrobe(pages, "Hats", false);
    popup._petSlots = &BuildWardrobe(pages, "Pets", true);
}

engine::Node* PlayerCustomization::ColorSlot(int index) const {
    return ChildAt(_colorSlots.Get(), index);
}

engine::Node* PlayerCustomization::HatSlot(int index) const {
    return ChildAt(_hatSlots.Get(), index);
}

engine::Node* PlayerCustomization::PetSlot(int index) const {
    return ChildAt(_petSlots.Get(), index);
}

// Makes the colour slots anew but only wires the hat and pet slots, which BuildWardrobe has
// already made. Without a colour container it returns before setting _initialized, so the next
// Initialize tries again.
void PlayerCustomization::InitUI() {
    engine::Node* container = _colorSlots.Get();
    if (!container)
        return;
    _initialized = true;
    // The slots are detached at once so the new ones take their indices.
    while (container->ChildCount() > 0) {
        engine::Node* old = container->Child(0);
        old->SetParent(nullptr);
        old->Destroy();
    }
    for (int i = 0; i < static_cast<int>(Constants::CharacterColors.size()); ++i) {
        engine::Node& slot = ColourSlot(*container, i);
        hud::kit::Bind(*slot.GetComponent<engine::Button>(), [live = engine::Ref(this), i] {
            if (PlayerCustomization* popup = live.Get())
                popup->OnClickColorSlot(i);
        });
        slot.SetLocalScale({1, 1, 1});
        ImageAt(&slot, kFrame)->color = kFrameColour;
        ShowChild(slot, kTaken, false);
    }
    // Opening the first tab belongs here and not in Initialize, which runs on each redraw: another
    // player joining would otherwise throw the player back to the colour page.
    InitiateTabs(0);
    // Hat and pet slots differ just in their container and handler, so one loop serves both. A
    // null container ends the inner loop at once. The child index is also the hat or pet number
    // sent to the server, with 0 for "none".
    for (auto [slots, onClick] :
         {std::pair{_hatSlots.Get(), &PlayerCustomization::OnClickHatSlot},
          std::pair{_petSlots.Get(), &PlayerCustomization::OnClickPetSlot}}) {
        for (std::size_t i = 0; slots && i < slots->ChildCount(); ++i) {
            engine::Node& slot = *slots->Child(i);
            hud::kit::Bind(*slot.GetComponent<engine::Button>(),
                           [live = engine::Ref(this), onClick = onClick, index = static_cast<int>(i)] {
                               if (PlayerCustomization* popup = live.Get())
                                   (popup->*onClick)(index);
                           });
            ShowChild(slot, kSelected, false);
        }
    }
}

// Colours the chosen tab and shows the page of the same index, hiding the others. An index that
// matches no page hides them all.
void PlayerCustomization::InitiateTabs(int index) {
    if (engine::Node* header = _headerTabs.Get()) {
        // The header's five children give three tabs. The test keeps the unsigned subtraction from
        // wrapping to a huge count when there are fewer than two.
        const std::size_t tabs = header->ChildCount() > 2 ? header->ChildCount() - 2 : 0;
        for (std::size_t i = 0; i < tabs; ++i) {
            engine::Node& tab = *header->Child(i);
            const bool chosen = static_cast<int>(i) == index;
            const Color ink =
                chosen ? Constants::CharacterCustomTabSelectedColor : Color{1, 1, 1, 1};
            if (engine::Image* back = ImageAt(&tab, 0))
                back->color = chosen ? Color{1, 1, 1, 1} : Constants::InvisibilityColor;
            if (engine::Image* icon = ImageAt(&tab, 1))
                icon->color = ink;
            if (auto* label =
                    tab.ChildCount() > 2 ? tab.Child(2)->GetComponent<engine::Text>() : nullptr)
                label->color = ink;
        }
    }
    if (engine::Node* pages = _Tabs.Get())
        for (std::size_t i = 0; i < pages->ChildCount(); ++i)
            pages->Child(i)->SetActive(static_cast<int>(i) == index);
}

// Redraws the whole popup from `data`, so it can be called repeatedly. Null or data of another
// type is ignored and leaves the current display as it is.
void PlayerCustomization::Initialize(std::shared_ptr<hud::PopupData> data) {
    auto shown = std::dynamic_pointer_cast<Data>(data);
    if (!shown)
        return;
    _data = std::move(shown);
    // Gives the list one entry per colour even if the caller's was shorter or longer; SetSlotTaken
    // and OnClickColorSlot index it by slot without a check of their own.
    _data->TakenSlots.resize(Constants::CharacterColors.size(), false);
    if (!_initialized)
        InitUI();
    const bool labels = hud::ColourLabels::Enabled();
    // Set without notifying, since OnToggleColourLabels redraws through this method and a
    // notification would call it again.
    if (engine::Toggle* toggle = _labelsToggle.Get())
        toggle->SetIsOnWithoutNotify(labels);
    const int colours = static_cast<int>(_data->TakenSlots.size());
    for (int i = 0; i < colours; ++i) {
        SetSlotTaken(i, _data->TakenSlots[static_cast<std::size_t>(i)], false);
        if (engine::Node* slot = ColorSlot(i)) {
            hud::ColourLabels::Apply(*slot->Child(kFill), i);
            ShowChild(*slot, kColourName, labels);
        }
    }
    // Must follow the loop, which draws each worn colour as someone else's. This second call turns
    // the local player's slot from crossed out to framed; in the other order the loop would put
    // the cross back.
    SetSlotTaken(_data->ColorIndex, true, true);
    if (engine::Image* body = _characterBody.Get()) {
        // The remainder keeps an index beyond the table inside it: an index equal to the table's
        // size shows colour 0.
        body->color = Constants::CharacterColors[static_cast<std::size_t>(_data->ColorIndex) %
                                                 Constants::CharacterColors.size()];
        hud::ColourLabels::Apply(body->GetNode(), _data->ColorIndex,
                                 hud::ColourLabels::Shape::Avatar);
    }
    // Marks are cleared first because a press marks its slot before the server answers. This pass
    // removes such a mark if the match holds a different hat; the pets below follow the same
    // pattern.
    for (std::size_t i = 0; _hatSlots && i < _hatSlots->ChildCount(); ++i)
        SetHatSlotTaken(static_cast<int>(i), false);
    SetHatSlotTaken(_data->HatNumber, true);
    SetHat(_data->HatNumber);
    for (std::size_t i = 0; _petSlots && i < _petSlots->ChildCount(); ++i)
        SetPetSlotTaken(static_cast<int>(i), false);
    SetPetSlotTaken(_data->PetNumber, true);
    SetPet(_data->PetNumber);
}

// Writes to _data as well as to the slot, and OnClickColorSlot reads that entry to refuse taken
// colours. The player's own colour counts as taken too, so pressing it sends nothing. An index
// without a slot is ignored.
void PlayerCustomization::SetSlotTaken(int index, bool taken, bool currentPlayer) {
    engine::Node* slot = ColorSlot(index);
    if (!slot || !_data)
        return;
    _data->TakenSlots[static_cast<std::size_t>(index)] = taken;
    // The player's own colour is framed rather than crossed out.
    ShowChild(*slot, kTaken, taken && !currentPlayer);
    ImageAt(slot, kFrame)->color = currentPlayer ? kChosenFrameColour : kFrameColour;
}

void PlayerCustomization::MarkSlot(engine::Node& slot, bool chosen, int selectedMark) const {
    if (engine::Image* frame = ImageAt(&slot, kFrame))
        frame->color = chosen ? kChosenFrameColour : kFrameColour;
    ShowChild(slot, static_cast<std::size_t>(selectedMark), chosen);
}

void PlayerCustomization::SetHatSlotTaken(int index, bool taken) {
    if (engine::Node* slot = HatSlot(index))
        MarkSlot(*slot, taken, kSelected);
}

void PlayerCustomization::SetPetSlotTaken(int index, bool taken) {
    if (engine::Node* slot = PetSlot(index))
        MarkSlot(*slot, taken, kSelected);
}

// A hat number is also its slot index but is one more than its placement index: hat 3 takes its
// sprite from slot 3 and its position from placement 2. Number 0, a number without a slot or a
// missing manager hides the preview hat.
void PlayerCustomization::SetHat(int hatNumber) {
    engine::Node* hat = _hatCharacter.Get();
    if (!hat)
        return;
    engine::Image* icon = ImageAt(HatSlot(hatNumber), kIcon);
    const CustomizationManager* manager = CustomizationManager::i();
    if (hatNumber <= 0 || !icon || !manager) {
        hat->SetActive(false);
        return;
    }
    const CustomizationManager::Hat placement = manager->GetUITransformForHat(hatNumber - 1);
    hat->Rect().anchoredPosition = {placement.X, placement.Y};
    // The negative x mirrors the picture: a scale of 0.8 becomes (-0.8, 0.8, 1).
    hat->SetLocalScale({-placement.Scale, placement.Scale, 1});
    hat->GetComponent<engine::Image>()->sprite = icon->sprite;
    hat->SetActive(true);
}

// Pets have no placement data, so only the sprite changes; the position is the one set in
// BuildPrefab.
void PlayerCustomization::SetPet(int index) {
    engine::Node* pet = _petCharacter.Get();
    if (!pet)
        return;
    engine::Image* icon = ImageAt(PetSlot(index), kIcon);
    if (index <= 0 || !icon) {
        pet->SetActive(false);
        return;
    }
    pet->GetComponent<engine::Image>()->sprite = icon->sprite;
    pet->SetActive(true);
}

double PlayerCustomization::Now() const {
    return GetEngine().Time();
}

// Starts the visible cooldown and the time-out that frees the lock if no answer comes. `request`
// must be _colourRequest or _petRequest: the delayed call keeps a reference to it, and its address
// decides which lock to release.
void PlayerCustomization::FillProgress(engine::Node& bar, int& request) {
    auto& tweens = engine::Tweens::Of(GetEngine());
    _runningTween.Kill();
    bar.SetActive(true);
    bar.SetLocalScale({1, 0, 1});
    _runningTween =
        tweens.Scale(bar, {1, 1, 1}, kCooldownSeconds).OnComplete([live = engine::Ref(&bar)] {
            if (engine::Node* node = live.Get())
                node->SetActive(false);
        });
    // Each time-out remembers its own request number. Say request 1 goes out at 0 s and is
    // answered, and request 2 follows at 2 s: at 5 s the first time-out finds 2 instead of 1 and
    // leaves the lock alone, and the second may free it at 7 s.
    const int sent = ++request;
    Invoke(kAnswerSeconds, [this, &request, sent] {
        if (request != sent)
            return;
        if (&request == &_colourRequest)
            _busy = false;
        else
            _busyHatPet = false;
    });
}

// The lock and the cooldown are separate conditions, and both must have ended. A press at 10 s
// that is answered at 10.3 s still blocks the next one until 12 s; without an answer the lock
// holds until 15 s.
void PlayerCustomization::OnClickColorSlot(int index) {
    engine::Node* slot = ColorSlot(index);
    if (!slot || !_data || _busy || Now() < _cooldownExpireTime ||
        _data->TakenSlots[static_cast<std::size_t>(index)])
        return;
    _busy = true;
    _cooldownExpireTime = Now() + kCooldownSeconds;
    protocol::PacketHelper::SendPlayerCustomize(static_cast<std::uint8_t>(index));
    FillProgress(*slot->Child(kColourProgress), _colourRequest);
}

// Takes neither lock nor cooldown, unlike colours and pets. The packet carries hat and pet
// together, so the pet in _data goes along unchanged. The mark appears at once, and the next
// redraw replaces it with the match's hat.
void PlayerCustomization::OnClickHatSlot(int index) {
    engine::Node* slot = HatSlot(index);
    if (!slot || !_data)
        return;
    protocol::PacketHelper::SendPlayerHatPetCustomize(static_cast<std::uint8_t>(index),
                                                      static_cast<std::uint8_t>(_data->PetNumber));
    SetHatSlotTaken(index, true);
}

// Sends the hat in _data along with the new pet. Unlike a hat press it takes the lock and cooldown
// shared by no other button, and shows the slot's progress bar.
void PlayerCustomization::OnClickPetSlot(int index) {
    engine::Node* slot = PetSlot(index);
    if (!slot || !_data || _busyHatPet || Now() < _cooldownHatPetExpireTime)
        return;
    _busyHatPet = true;
    _cooldownHatPetExpireTime = Now() + kCooldownSeconds;
    protocol::PacketHelper::SendPlayerHatPetCustomize(static_cast<std::uint8_t>(_data->HatNumber),
                                                      static_cast<std::uint8_t>(index));
    SetPetSlotTaken(index, true);
    FillProgress(*slot->Child(kPetProgress), _petRequest);
}

// Does nothing while a colour request is open; the answer or the time-out makes the button work
// again. An open pet request does not hold the popup.
void PlayerCustomization::OnClickBack() {
    if (_busy)
        return;
    if (hud::PopupManager* popups = hud::PopupManager::i())
        popups->Close(Type);
}

// The setting is stored before the redraw because Initialize reads it back to show or hide names
// and to apply the patterns.
void PlayerCustomization::OnToggleColourLabels(bool on) {
    hud::ColourLabels::SetEnabled(on);
    UpdateUI();
}

void PlayerCustomization::Show() {
    BasePopup::Show();
    Listen(true);
    _frame.SlideIn();
}

// Stops listening before the base class hides the popup, so later events do not redraw it; the
// next Show listens again.
void PlayerCustomization::Hide() {
    Listen(false);
    BasePopup::Hide();
}

// The flag makes repeated calls harmless, so a second Show adds no second set of listeners.
// Without an event manager the flag stays as it was and a later call can still do the work. Each
// event added in one branch needs its removal in the other.
void PlayerCustomization::Listen(bool listen) {
    auto* bus = core::EventManager::i();
    if (!bus || listen == _listening)
        return;
    _listening = listen;
    using P = PlayerCustomization;
    if (listen) {
        bus->Listen<&P::OnPlayerCustomize>(Names::PlayerCustomized, this);
        bus->Listen<&P::OnPlayerHatPetCustomize>(Names::PlayerHatPetCustomized, this);
        bus->Listen<&P::UpdateUI>(Names::PlayerJoined, this);
        bus->Listen<&P::UpdateUI>(Names::PlayerDisconnected, this);
    } else {
        bus->RemoveListener<&P::OnPlayerCustomize>(Names::PlayerCustomized, this);
        bus->RemoveListener<&P::OnPlayerHatPetCustomize>(Names::PlayerHatPetCustomized, this);
        bus->RemoveListener<&P::UpdateUI>(Names::PlayerJoined, this);
        bus->RemoveListener<&P::UpdateUI>(Names::PlayerDisconnected, this);
    }
}

// Another player's change redraws the popup, as it may take or free a colour, but leaves the local
// player's lock alone.
void PlayerCustomization::OnPlayerCustomize(const core::EventDataPtr& event) {
    auto changed = core::EventCast<core::EventPlayerCustomizedData>(event);
    if (changed && IsLocalPlayer(changed->Initiator))
        _busy = false;
    UpdateUI(event);
}

// Hat and pet changes share this event, so the answer to a hat press also releases the pet lock;
// the pet cooldown still runs its time.
void PlayerCustomization::OnPlayerHatPetCustomize(const core::EventDataPtr& event) {
    auto changed = core::EventCast<core::EventPlayerHatPetCustomizedData>(event);
    if (changed && IsLocalPlayer(changed->PlayerNumber))
        _busyHatPet = false;
    UpdateUI(event);
}

// The event's content is not used: the state is read afresh from the match, so one handler serves
// joins, departures and changes alike, and a missed event is made good by the next.
void PlayerCustomization::UpdateUI(const core::EventDataPtr&) {
    const std::shared_ptr<Data>& data = PreAllocData();
    FillFromMatch(*data);
    Initialize(data);
}

}  // namespace vexor::customization
