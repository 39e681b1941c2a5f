#include "meta/SlotMachineManager.h"

#include "core/AudioManager.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/DataStatic.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "meta/GachaPrize.h"
#include "meta/SlotMachine.h"
#include "popups/PopupBase.h"
#include "popups/PopupInfo.h"
#include "popups/PopupManager.h"

namespace tambrell {

void SlotMachineManager::init() {
    if (IsInitialized()) return;
    auto* tables = DataStatic::Existing();
    if (!tables || !tables->StaticGachaTable() || !tables->StaticGachaTierTable())
        throw std::logic_error("gacha: init needs the static tables loaded");
    _draw = GachaDraw(*tables->StaticGachaTable(), *tables->StaticGachaTierTable());
    if (auto* user = DataSelf::GetInstance() ? DataSelf::GetInstance()->User() : nullptr) {
        if (GachaPrize::AwardPending(*user) && RefreshNumber) RefreshNumber();
    }
}

SpriteList SlotMachineManager::RandomGacha() {
    if (!IsInitialized()) init();
    return _draw.Draw(GetEngine().GetRandom());
}

void SlotMachineManager::RandomListGacha() {
    for (std::size_t i = 0; i < ImageList.size(); ++i) ImageList[i] = RandomGacha();
}

void SlotMachineManager::SetDefaultList(int x, ItemId item, ItemTier tier) {
    if (x < 0 || x >= static_cast<int>(ImageList.size())) return;
    ImageList[static_cast<std::size_t>(x)] = {item, tier};
}

void SlotMachineManager::PlayGacha() {
    if (_isPlay) return;
    auto* user = DataSelf::GetInstance() ? DataSelf::GetInstance()->User() : nullptr;
    if (!user) return;
    if (user->UserTotalDollar < GachaPrize::PRICE) {
        auto* manager = Manager::GetInstance();
        if (auto* info = manager && manager->Popup ? manager->Popup->Info() : nullptr)
            info->SetDefault().SetKeyText("Shop/NotEnoughMoney").Show();
        else
            engine::Log::Warning("gacha: not enough dollars for a spin, and no info popup to say so");
        return;
    }
    SpriteList prize = _forcedPrize ? *_forcedPrize : RandomGacha();
    if (!GachaPrize::Pay(*user, prize)) return; // logged; nothing spent
    _forcedPrize.reset();
    _isPlay = true;
    SetUIOnPlay(true);
    if (auto* machine = Gacha.Get()) {
        machine->PendingPrize = prize;
        machine->PlayGacha();
    }
    if (auto* audio = AudioManager::Existing()) audio->PlayOneShot(Enum::Sound::StartGacha);
    if (RefreshNumber) RefreshNumber();
}

void SlotMachineManager::SetGacha() {
    _isPlay = false;
    SetUIOnPlay(false);
    if (auto* machine = Gacha.Get()) machine->StartSlotMachine(ImageList, false);
}

void SlotMachineManager::SetUIOnPlay(bool check) {
    if (auto* back = BackButton.Get()) back->Owner().SetActive(!check);
}

void SlotMachineManager::EnsurePictures() {
    if (_picturesDrawn) return;
    _picturesDrawn = true;
    if (DrawPictures) GachaList = DrawPictures();
}

std::shared_ptr<engine::Texture> SlotMachineManager::GetItemSprite(ItemId id) {
    EnsurePictures();
    for (const auto& entry : GachaList.ItemList)
        if (entry.ItemId == id) return entry.Sprite;
    return nullptr;
}

std::shared_ptr<engine::Texture> SlotMachineManager::GetTierSprite(ItemTier tier) {
    EnsurePictures();
    for (const auto& entry : GachaList.TierList)
        if (entry.TierId == tier) return entry.Sprite;
    return nullptr;
}

void SlotMachineManager::OnEnable() { StartRoutine(StartMachine()); }

engine::Routine SlotMachineManager::StartMachine() {
    // The panel's objects below this one become active after its own enable
    // hook: the reel starts once they are.
    co_await engine::NextFrame{};
    if (!IsInitialized()) {
        if (!DataStatic::Existing() || !DataStatic::Existing()->StaticGachaTable()) co_return;
        init();
    }
    RandomListGacha();
    if (auto* machine = Gacha.Get()) machine->StartSlotMachine(ImageList, false);
    if (RefreshNumber) RefreshNumber();
}

void SlotMachineManager::OnDisable() {
    if (!_isPlay) return;
    // Hidden mid-spin (the reel's routine has stopped with it): the paid
    // prize is given now rather than at the next start.
    if (auto* user = DataSelf::GetInstance() ? DataSelf::GetInstance()->User() : nullptr)
        GachaPrize::AwardPending(*user);
    _isPlay = false;
    if (auto* machine = Gacha.Get()) {
        machine->Play = false;
        machine->ReadyPlay = false;
        machine->PendingPrize.reset();
    }
    SetUIOnPlay(false);
    if (RefreshNumber) RefreshNumber();
}

void SlotMachineManager::OnUpdate() {
    if (!GetEngine().GetInput().GetKeyDown(engine::Key::Escape)) return;
    if (!PopupBase::PopupStack().empty() || PopupBase::AlredyTriggerClose()) return;
    auto* back = BackButton.Get();
    if (back && back->Owner().ActiveInHierarchy() && back->Interactable()) back->OnClick.Invoke();
}

} // namespace tambrell
