// The inventory panel in the running game: owned tiles in table order, the
// launcher sub-categories, preview and equip (saved at once, the table
// dressed, the marker moved), and leaving without equipping.
#include "MetaRig.h"

#include "core/Manager.h"
#include "data/PlayerPrefManager.h"
#include "popups/PopupInfo.h"
#include "popups/PopupManager.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "gameplay/BouncyBalls.h"
#include "gameplay/Launchers.h"
#include "gameplay/StageSettings.h"
#include "meta/ItemInventory.h"
#include "meta/ShopWorld.h"
#include "meta/ShowroomSkins.h"
#include "ui/AnimatedButton.h"

using namespace tambrell;
using tambrell::test::GameHarness;
using tambrell::test::MetaRig;

namespace {

// Works the inventory panel as a player would and checks that tiles, record and scene agree.
// SetTypeList fills the panel with the tiles of one category, Select previews a tile in the
// showroom, and Equip writes the choice to the record and dresses the table. The tests follow a
// choice through the tile's marker, the record in memory, the stored copy and the materials or
// objects on show. The helpers see only the category currently listed, so SetTypeList has to come
// before a lookup in another category.
std::vector<ItemId> Tiles(InventoryUI& ui) {
    std::vector<ItemId> ids;
    for (auto& t : ui.ListItem) ids.push_back(t->Itemid);
    return ids;
}

// Tiles are pooled, so a reference from here should not be used after SetTypeList: the same object
// may by then stand for another item.
ItemInventory& Tile(InventoryUI& ui, ItemId id) {
    for (auto& t : ui.ListItem)
        if (t->Itemid == id) return *t;
    // GoogleTest reports the exception as a failure of the running test, with the missing item
    // named.
    throw std::logic_error("no tile for " + std::string(Enum::Name(id)));
}

/// The active cloth of the table's floor.
std::vector<ItemId> ShownFields(FieldInventory& fields) {
    // Collects a list instead of the first match, so an old field left on beside the new one makes
    // the comparison fail.
    std::vector<ItemId> shown;
    for (auto& f : fields.ListItem)
        if (f.Field->ActiveSelf()) shown.push_back(f.ItemId);
    return shown;
}

// Loads a separate copy from storage, which tells a saved change from one made only in memory.
UserData Stored() {
    return *Manager::GetInstance()->PlayerPref->LoadTable<UserData>();
}

// Boots a full game for each test and opens the panel through Rig, which is built on the running
// harness H and so must be created after it and released before it.
struct InventoryPanelTest : ::testing::Test {
    GameHarness H;
    std::unique_ptr<MetaRig> Rig;
    void SetUp() override {
        H.Boot();
        ASSERT_TRUE(H.RunUntilSignedIn());
        auto& user = *DataSelf::GetInstance()->User();
        // Ball3 is marked before Ball1, so a panel listing items in order of purchase would not
        // match the table order the tests expect.
        for (auto id : {ItemId::Ball3, ItemId::Ball1, ItemId::Field3, ItemId::FireLauncher3, ItemId::Trail2})
            user.ItemDictionary[id].IsPurchased = true;
        Rig = std::make_unique<MetaRig>(H);
        // The panel is opened after the purchases are marked, so its first list already holds
        // them.
        Rig->Inventory->Owner().SetActive(true);
        H.RunFrames(2);
    }
    // Releases the rig while the game it was built on still runs. GoogleTest also calls this after
    // a failed assertion in SetUp, when Rig may be empty; reset then does nothing.
    void TearDown() override {
        Rig.reset();
        H.Stop();
    }
    InventoryUI& Ui() { return *Rig->Inventory; }
};

} // namespace

TEST_F(InventoryPanelTest, CategoriesListOwnedItemsInTableOrderWithTheLauncherSubRow) {
    EXPECT_EQ(Ui().DefaultTypeList, ItemType::Ball) << "the panel opens on the balls";
    // SetUp did not buy Ball0: it is owned from the start, as are the first trail, field and
    // launcher skins in the table below.
    EXPECT_EQ(Tiles(Ui()), (std::vector<ItemId>{ItemId::Ball0, ItemId::Ball1, ItemId::Ball3}));
    EXPECT_TRUE(Tile(Ui(), ItemId::Ball0).IsEquiped);
    EXPECT_FALSE(Tile(Ui(), ItemId::Ball1).IsEquiped);
    // True only if the whole row is active, so a single missing button fails the launcher
    // categories.
    auto subShown = [&] {
        for (auto& s : Ui().SubCategoryLauncher)
            if (!s->ActiveSelf()) return false;
        return true;
    };
    struct Case {
        ItemType Type;
        std::vector<ItemId> Owned;
        bool Sub;
    };
    // Ends on the balls, after three launcher categories, to check that the sub-row is hidden
    // again.
    const Case cases[] = {
        {ItemType::Trail, {ItemId::Trail1, ItemId::Trail2}, false},
        {ItemType::Field, {ItemId::Field1, ItemId::Field3}, false},
        {ItemType::Spinner, {ItemId::SpinnerLauncher1}, true},
        {ItemType::Fire, {ItemId::FireLauncher1, ItemId::FireLauncher3}, true},
        {ItemType::Ice, {ItemId::IceLauncher1}, true},
        {ItemType::Ball, {ItemId::Ball0, ItemId::Ball1, ItemId::Ball3}, false},
    };
    for (const auto& c : cases) {
        Ui().SetTypeList(static_cast<int>(c.Type));
        SCOPED_TRACE(std::string(Enum::Name(c.Type)));
        EXPECT_EQ(Tiles(Ui()), c.Owned);
        EXPECT_EQ(subShown(), c.Sub);
        EXPECT_EQ(Ui().ShopWorld->Category(), c.Type) << "the showroom shows the category";
        // Each marked tile adds one, so the sum catches both a missing marker and a second one.
        int equipped = 0;
        for (auto& t : Ui().ListItem) equipped += t->IsEquiped;
        EXPECT_EQ(equipped, 1);
    }
    // Pooled tiles come back clean: nothing of a previous category is left on them.
    Ui().SetTypeList(static_cast<int>(ItemType::Ball));
    for (auto& t : Ui().ListItem) EXPECT_FALSE(t->IsSelected());
}

// Equips one item in each of three categories, then looks at the table, and at last restarts the
// game to see the table dressed from the stored record.
TEST_F(InventoryPanelTest, EquipSavesAtOnceDressesTheTableAndMovesTheMarker) {
    auto* stage = GameScreen::Current()->StageSettings.Get();
    ASSERT_NE(stage, nullptr);
    auto* mainBall = stage->BallBodies[0]->Owner().GetComponent<BouncyBallsSettings>();
    ASSERT_NE(stage->FieldInventory.Get(), nullptr) << "the table has its field skins";
    EXPECT_EQ(ShownFields(*stage->FieldInventory), std::vector<ItemId>{ItemId::Field1});

    struct Case {
        ItemType Type;
        ItemId Previous, Item;
    };
    // Previous is the item equipped at the start, whose tile has to lose its marker.
    const Case cases[] = {
        {ItemType::Ball, ItemId::Ball0, ItemId::Ball3},
        {ItemType::Field, ItemId::Field1, ItemId::Field3},
        {ItemType::Fire, ItemId::FireLauncher1, ItemId::FireLauncher3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Enum::Name(c.Item)));
        Ui().SetTypeList(static_cast<int>(c.Type));
        auto& tile = Tile(Ui(), c.Item);
        tile.Select();
        // The equip button appears with the selection of an item not yet equipped and goes away
        // once it is equipped.
        EXPECT_TRUE(tile.IsEquipOffered());
        tile.Equip();
        EXPECT_TRUE(tile.IsEquiped);
        EXPECT_FALSE(tile.IsEquipOffered());
        EXPECT_FALSE(Tile(Ui(), c.Previous).IsEquiped) << "the marker left the previous item in the same step";
        EXPECT_EQ(Rig->User().ItemUsed[c.Type], c.Item);
        EXPECT_EQ(Stored().ItemUsed[c.Type], c.Item) << "saved at once";
    }
    // Checked after the whole loop, so it also shows that equipping a field and a launcher skin
    // left the ball alone.
    EXPECT_EQ(mainBall->MainBallSkin, ItemId::Ball3) << "the table's ball wears the new skin";
    EXPECT_EQ(ShownFields(*stage->FieldInventory), std::vector<ItemId>{ItemId::Field3});
    // A launcher made a fire launcher wears the equipped fire skin.
    ASSERT_FALSE(stage->LauncherObject.empty());
    auto& launcher = *stage->LauncherObject[0];
    // The kind is set by hand, so the check holds whatever kind the stage gave this launcher.
    // SetSkinDefault comes second because it dresses the launcher by its kind.
    launcher.LauncherSkin = LauncherSkin::Fire;
    launcher.SetSkinDefault(true);
    EXPECT_EQ(launcher.LauncherRenderer->SharedMaterial->Name, "FireLauncher3");
    // A new start dresses the table the same way.
    Rig.reset();
    H.Restart();
    ASSERT_TRUE(H.RunUntilSignedIn());
    Rig = std::make_unique<MetaRig>(H);
    // The stage and ball pointers taken earlier belong to the game before the restart, so both are
    // looked up again.
    auto* again = GameScreen::Current()->StageSettings.Get();
    EXPECT_EQ(ShownFields(*again->FieldInventory), std::vector<ItemId>{ItemId::Field3});
    EXPECT_EQ(again->BallBodies[0]->Owner().GetComponent<BouncyBallsSettings>()->MainBallSkin, ItemId::Ball3);
}

TEST_F(InventoryPanelTest, APreviewNotEquippedLeavesNothingBehind) {
    auto& ballSkin = *Ui().MainBallInventory->MainBall;
    // Taken before any tile is selected, while the showroom ball still wears the equipped Ball0.
    auto equippedLook = ballSkin.SharedMaterial;
    auto& tile = Tile(Ui(), ItemId::Ball3);
    tile.Select();
    EXPECT_NE(ballSkin.SharedMaterial, equippedLook) << "the showroom previews the tile";
    EXPECT_TRUE(tile.IsSelected());

    // The equipped item's own tile offers no equip button.
    auto& current = Tile(Ui(), ItemId::Ball0);
    current.Select();
    EXPECT_FALSE(current.IsEquipOffered());
    EXPECT_FALSE(tile.IsSelected()) << "one preview at a time";
    // Ball3 is previewed again so that the panel is left with a preview standing. Leaving on Ball0
    // would prove nothing, since its look is the equipped one.
    tile.Select();

    Ui().Owner().SetActive(false); // leave
    H.RunFrames(2);
    EXPECT_EQ(ballSkin.SharedMaterial, equippedLook);
    EXPECT_EQ(Rig->User().ItemUsed[ItemType::Ball], ItemId::Ball0);
    EXPECT_EQ(Stored().ItemUsed[ItemType::Ball], ItemId::Ball0);
    // The preview must not reach the ball on the table either, only the one in the showroom.
    EXPECT_EQ(GameScreen::Current()->StageSettings->BallBodies[0]->Owner().GetComponent<BouncyBallsSettings>()->MainBallSkin,
              ItemId::Ball0);
    Ui().Owner().SetActive(true);
    H.RunFrames(2);
    EXPECT_EQ(ballSkin.SharedMaterial, equippedLook) << "reopened: the equipped look";
    for (auto& t : Ui().ListItem) EXPECT_FALSE(t->IsSelected());

    // Trails and fields hide every other entry; launcher previews colour one
    // spinner and two fire or ice pads.
    Ui().SetTypeList(static_cast<int>(ItemType::Trail));
    Tile(Ui(), ItemId::Trail2).Select();
    // Compares both ways: Trail2 has to be on and the others off.
    for (auto& t : Ui().TrailInventory->ListItem) EXPECT_EQ(t.Trail->ActiveSelf(), t.ItemId == ItemId::Trail2);
    Ui().SetTypeList(static_cast<int>(ItemType::Fire));
    Tile(Ui(), ItemId::FireLauncher3).Select();
    auto& launchers = *Ui().LauncherInventory;
    for (auto& r : launchers.FireLauncher) EXPECT_EQ(r->SharedMaterial->Name, "FireLauncher3");
    // The ice pads keep their equipped skin, so a fire preview colours only its own kind.
    EXPECT_EQ(launchers.IceLauncher[0]->SharedMaterial->Name, "IceLauncher1");
}

// The first press shows that Escape reaches the panel at all, which gives the unchanged count
// under the popup its meaning.
TEST_F(InventoryPanelTest, EscapeIsTheBackButtonUnlessAPopupIsOpen) {
    H.PressKey(engine::Key::Escape);
    H.RunSeconds(0.5); // the back button's pressed look, then its action
    EXPECT_EQ(Rig->InventoryBacks, 1);
    Manager::GetInstance()->Popup->Info()->SetDefault().SetKeyText("Shop/NotEnoughMoney").Show();
    H.PressKey(engine::Key::Escape);
    // Waits as long as before, so a back action started by this press would have been counted by
    // now.
    H.RunSeconds(0.5);
    EXPECT_EQ(Rig->InventoryBacks, 1) << "Escape belongs to the popup";
}
