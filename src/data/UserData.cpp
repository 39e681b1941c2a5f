#include "data/UserData.h"

namespace tambrell {

UserData::UserData(std::string id) : UserId(std::move(id)), CurrentStage(1) {
    for (auto item : Enum::Values<ItemId>()) ItemDictionary.emplace(item, ItemData(item));
    for (auto item : {ItemId::Ball0, ItemId::Field1, ItemId::Trail1, ItemId::SpinnerLauncher1,
                      ItemId::FireLauncher1, ItemId::IceLauncher1})
        ItemDictionary[item].IsPurchased = true;
    ItemUsed[ItemType::Ball] = ItemId::Ball0;
    ItemUsed[ItemType::Trail] = ItemId::Trail1;
    ItemUsed[ItemType::Field] = ItemId::Field1;
    ItemUsed[ItemType::Spinner] = ItemId::SpinnerLauncher1;
    ItemUsed[ItemType::Fire] = ItemId::FireLauncher1;
    ItemUsed[ItemType::Ice] = ItemId::IceLauncher1;
}

const FieldTable<UserData>& UserData::Fields() {
    static const FieldTable<UserData> fields = {
        MakeField("UserId", &UserData::UserId),
        MakeField("TutorialStatus", &UserData::TutorialStatus),
        MakeField("LastPlaySeconds", &UserData::LastPlaySeconds),
        MakeField("IsAlreadyRate", &UserData::IsAlreadyRate),
        MakeField("UserTotalRevive", &UserData::UserTotalRevive),
        MakeField("UserTotalDoubleDollar", &UserData::UserTotalDoubleDollar),
        MakeField("UserTotalPerfectLaunch", &UserData::UserTotalPerfectLaunch),
        MakeField("UserTotalBonusPrize", &UserData::UserTotalBonusPrize),
        MakeField("UserTotalDollar", &UserData::UserTotalDollar),
        MakeField("CurrentStage", &UserData::CurrentStage),
        MakeField("ItemUsed", &UserData::ItemUsed),
        MakeField("ItemDictionary", &UserData::ItemDictionary),
    };
    return fields;
}

} // namespace tambrell
