// The inventory panel: the showroom's picture at the top, the category row
// (ball, trail, field, launcher) and the launcher's sub-categories (spinner,
// fire, ice) under it, the list of owned items, three to a row, and the back
// button. The showroom itself is a small lit stage far off the table: the
// ball (with its three trails), the field, and the launcher pads (one
// spinner, two fire, two ice, as the table has them in a stage).
#include "content/Fonts.h"
#include "content/MetaPanels.h"
#include "content/MetaWidgets.h"
#include "content/Palette.h"
#include "content/Table.h"
#include "engine/assets/Asset.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "gameplay/Movers.h"
#include "gameplay/StageSettings.h"
#include "meta/SlotMachineManager.h"
#include "meta/InventoryUI.h"
#include "meta/ItemInventory.h"
#include "meta/ShopWorld.h"
#include "meta/ShowroomSkins.h"
#include "ui/AnimatedButton.h"
#include "ui/AnimatedButtonCheck.h"
#include "ui/DefaultSelector.h"
#include "ui/MenuSelector.h"

#include <glm/gtc/quaternion.hpp>

namespace tambrell::content {
namespace {

using engine::Vec2;
using engine::Vec3;
using engine::ui::UiBuilder;

/// Far off the table, below its camera's view.
constexpr Vec3 SHOWROOM_AT{1000, 0, 0};

// Builds one tile of the item list: the tier's card with the item's picture, the rim for the
// previewed item, the equipped badge, the equip button and the focus highlight. It works as a
// prefab's build function, so it sets up looks, handlers and references but no item; ItemInventory
// receives the parts that change from item to item.
void BuildTile(engine::SceneObject& root) {
    root.AddComponent<engine::RectTransform>();
    UiBuilder b(root);
    auto& tile = root.AddComponent<ItemInventory>();
    // Created before the card and 10 larger on every side, so it shows as a gold rim around it.
    auto selected = b.Panel("Selected");
    selected.Inset(-10).Color(palette::Gold).Rounded(0.14f).Raycast(false);
    auto tier = b.Panel("Tier");
    // The card leaves the bottom 22% of the tile to the equip button. On a tile 300 high that is
    // 66, and the button, 78 high and centred at 30, reaches 9 below the tile, within the gap of
    // 28 between tiles.
    tier.Anchors({0, 0.22f}, {1, 1}).Color({1, 1, 1, 1}).Rounded(0.14f);
    auto item = tier.Panel("Item");
    // The picture ignores raycasts so that a press on it reaches the button on the card behind.
    item.Inset(18).Color({1, 1, 1, 1}).Raycast(false);
    item.GetImage()->preserveAspect = 1;
    auto equipped = b.Panel("Equipped");
    equipped.Fixed({0.84f, 0.9f}, {84, 84}).Color(palette::Felt).Ellipse().Raycast(false);
    auto tick = equipped.Text("Tick", "E");
    tick.LineHeight(0.025f).Color(palette::Cream);
    tick.GetLabel()->font = DisplayFont();
    // The three handlers hold a Ref and look it up at each press, so a press on a destroyed tile
    // is ignored.
    engine::Ref<ItemInventory> self(&tile);
    auto equip = meta_ui::MakeButton(b, "EquipButton", "Inventory/Equip", palette::Ball, {0.5f, 0.1f}, {250, 78},
                                     {0, 0}, [self] {
                                         if (auto* t = self.Get()) t->Equip();
                                     });
    // The tile's own press previews it; the keyboard's confirm previews,
    // and equips what is already previewed.
    auto& press = tier.Object().AddComponent<engine::Button>();
    press.OnClick.AddListener([self] {
        if (auto* t = self.Get()) t->Select();
    });
    auto& animated = tier.Object().AddComponent<AnimatedButton>();
    animated.IsUnactiveOnEnable = false;
    // A button on a bare child that gets no picture here. The selector's ClickAction points to it,
    // which lets the confirm key run Confirm while a press on the card runs Select.
    auto& confirm = root.CreateChild("Confirm").AddComponent<engine::Button>();
    confirm.OnClick.AddListener([self] {
        if (auto* t = self.Get()) t->Confirm();
    });
    auto highlight = b.Panel("Highlight");
    highlight.Inset(-18).Color(palette::Cream.WithAlpha(0.5f)).Rounded(0.14f).Raycast(false);
    // Created last but moved behind its siblings, or it would cover the tile. It reaches 18 out
    // and the gold rim 10, so a focused and previewed tile still shows 8 of highlight outside the
    // gold.
    highlight.Object().SetAsFirstSibling();
    highlight.Object().SetActive(false);
    auto& selector = root.AddComponent<MenuSelector>();
    selector.ClickAction = engine::Ref(&confirm);
    selector.SelectObject = engine::Ref(&highlight.Object());
    selector.ScalingFactor = 1.05f;

    tile.AnimatedButton = engine::Ref(&animated);
    tile.Selected = engine::Ref(&selected.Object());
    tile.Tier = engine::Ref(tier.GetImage());
    tile.Item = engine::Ref(item.GetImage());
    tile.EquipButton = engine::Ref(equip.Object);
    tile.Equipped = engine::Ref(&equipped.Object());
    tile.Selector = engine::Ref(&selector);
    // A new tile is neither previewed nor equipped and offers no equip button; whatever fills the
    // tile has to turn on the marks that apply.
    selected.Object().SetActive(false);
    equipped.Object().SetActive(false);
    equip.Object->SetActive(false);
}

// The tile's prefab is made in code, on the first call, and kept in a static, so later calls share
// the same asset. Each tile is then made by running BuildTile.
std::shared_ptr<engine::PrefabAsset> TilePrefab() {
    static auto prefab = [] {
        auto p = std::make_shared<engine::PrefabAsset>();
        p->Key = "ItemInventory";
        p->Type = "prefab";
        p->Build = BuildTile;
        return p;
    }();
    return prefab;
}

// Carries the showroom's components from BuildShowroom to the panel, which turns them into
// references. The pointers own nothing: the components belong to the ShopWorld object and live as
// long as it does.
struct Showroom {
    ShopWorld* World = nullptr;
    MainBallInventory* Ball = nullptr;
    TrailInventory* Trails = nullptr;
    FieldInventory* Fields = nullptr;
    LauncherInventory* Launchers = nullptr;
};

// Builds the showroom as a separate root object in the scene, with its own camera and a turntable
// holding one group per display. ShopWorld and the four skin inventories sit on the root; each
// inventory is given the renderers or objects it switches, and ShopWorld learns which group
// belongs to which item type.
Showroom BuildShowroom(engine::Scene& scene) {
    Showroom out;
    // The meshes are static, so a showroom built later shares them instead of making new ones.
    static auto sphere = engine::Mesh::Sphere(36, 24);
    static auto box = engine::Mesh::Box();
    auto& root = scene.CreateObject("ShopWorld");
    root.GetTransform().LocalPosition = SHOWROOM_AT;
    auto& world = root.AddComponent<ShopWorld>();
    out.World = &world;

    auto& cameraObject = root.CreateChild("Camera");
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.Mode = engine::Camera::Projection::Perspective;
    camera.FieldOfView = 32;
    camera.NearClip = 0.5f;
    camera.FarClip = 200;
    camera.Background = palette::Deep;
    Vec3 eye{0, 9, -12};
    cameraObject.GetTransform().LocalPosition = eye;
    // quatLookAt needs a unit vector, hence the normalising. From the eye at (0, 9, -12) to the
    // point (0, 0.8, 0) the direction is (0, -8.2, 12): down onto the turntable from the near
    // side.
    cameraObject.GetTransform().LocalRotation = glm::quatLookAt(glm::normalize(Vec3(0, 0.8f, 0) - eye), Vec3(0, 1, 0));
    // Starts disabled, so that it takes no part in drawing the game's own view; ShopWorld holds
    // the reference to it.
    camera.SetEnabled(false);
    world.Camera = engine::Ref(&camera);

    // The displays hang from the turntable and the camera does not, so turning it turns the goods
    // and leaves the view still.
    auto& turntable = root.CreateChild("Turntable");
    world.Turntable = engine::Ref(&turntable);

    // The ball and its trails: the ball circles on the cloth, so its trail
    // follows it.
    auto& ballGroup = turntable.CreateChild("BallGroup");
    // The turning is on this parent, and the ball sits 2.6 from its axis, so the ball runs round a
    // circle of that radius instead of spinning in place.
    auto& orbit = ballGroup.CreateChild("Orbit");
    auto& circling = orbit.AddComponent<RotateInfinite>();
    circling.Type = RotateInfinite::Direction::Y;
    circling.Speed = 110;
    auto& ball = orbit.CreateChild("Ball");
    ball.GetTransform().LocalPosition = {2.6f, 1.0f, 0};
    // The scale is on a child, so the ball object itself keeps a scale of 1.
    auto& ballLook = ball.CreateChild("Body");
    ballLook.GetTransform().LocalScale = Vec3(1.8f);
    auto& ballRenderer = ballLook.AddComponent<engine::MeshRenderer>(sphere, table::MainBallMaterial(0));
    auto& ballSkins = root.AddComponent<MainBallInventory>();
    ballSkins.MainBall = engine::Ref(&ballRenderer);
    // Counts on the ten balls having the ids 0 to 9, in the order of their materials: i = 3 pairs
    // the item with id 3 with MainBallMaterial(3). Reordering ItemId would mix up the skins.
    for (int i = 0; i < 10; ++i) ballSkins.ListItem.push_back({static_cast<ItemId>(i), table::MainBallMaterial(i)});
    out.Ball = &ballSkins;
    auto& trails = root.AddComponent<TrailInventory>();
    for (auto id : {ItemId::Trail1, ItemId::Trail2, ItemId::Trail3}) {
        auto& holder = orbit.CreateChild(std::string(Enum::Name(id)));
        // The holder shares the ball's parent and copies its position, so the two go round
        // together. It is a copy: moving the ball later would leave the trails behind, and the
        // ball must be placed before this loop.
        holder.GetTransform().LocalPosition = ball.GetTransform().LocalPosition;
        auto& ps = table::TrailParticles(holder, id);
        // In world space the particles stay where they were emitted while the emitter moves on,
        // which draws the trail. In local space they would travel along with the ball.
        ps.SimulationSpace = engine::ParticleSystem::Space::World;
        trails.ListItem.push_back({id, engine::Ref(&holder)});
    }
    out.Trails = &trails;
    // Belongs to the group and not to the orbit, so the cloth stays still under the circling ball.
    // It keeps the first field's material.
    auto& floorUnderBall = ballGroup.CreateChild("Floor");
    floorUnderBall.GetTransform().LocalScale = {9, 0.2f, 9};
    floorUnderBall.AddComponent<engine::MeshRenderer>(box, table::FieldMaterial(ItemId::Field1));

    // The fields: a piece of each cloth.
    auto& fieldGroup = turntable.CreateChild("FieldGroup");
    auto& fields = root.AddComponent<FieldInventory>();
    // The three cloths lie in the same place and none is hidden here; which of them shows is left
    // to FieldInventory.
    for (auto id : {ItemId::Field1, ItemId::Field2, ItemId::Field3}) {
        auto& cloth = fieldGroup.CreateChild(std::string(Enum::Name(id)));
        cloth.GetTransform().LocalScale = {7.2f, 0.3f, 10.4f};
        cloth.AddComponent<engine::MeshRenderer>(box, table::FieldMaterial(id));
        fields.ListItem.push_back({id, engine::Ref(&cloth)});
    }
    out.Fields = &fields;

    // The launchers: one spinner, two fire, two ice pads.
    auto& launchers = root.AddComponent<LauncherInventory>();
    // Makes one pad in a group and returns its renderer, which is what LauncherInventory needs to
    // change the pad's material later. Each pad starts with the first skin of its kind.
    auto pad = [&](engine::SceneObject& group, const std::string& name, Vec3 at, ItemId skin) {
        auto& o = group.CreateChild(name);
        o.GetTransform().LocalPosition = at;
        return engine::Ref<engine::MeshRenderer>(&table::LauncherLook(o, skin));
    };
    auto& spinnerGroup = turntable.CreateChild("SpinnerGroup");
    launchers.SpinnerLauncher.push_back(pad(spinnerGroup, "Spinner", {0, 1, 0}, ItemId::SpinnerLauncher1));
    auto& fireGroup = turntable.CreateChild("FireGroup");
    launchers.FireLauncher.push_back(pad(fireGroup, "Fire0", {-2.2f, 1, 0}, ItemId::FireLauncher1));
    launchers.FireLauncher.push_back(pad(fireGroup, "Fire1", {2.2f, 1, 0}, ItemId::FireLauncher1));
    auto& iceGroup = turntable.CreateChild("IceGroup");
    launchers.IceLauncher.push_back(pad(iceGroup, "Ice0", {-2.2f, 1, 0}, ItemId::IceLauncher1));
    launchers.IceLauncher.push_back(pad(iceGroup, "Ice1", {2.2f, 1, 0}, ItemId::IceLauncher1));
    // Walks the ids from the first spinner skin to the last ice skin, both included. The launcher
    // ids must therefore follow one another in ItemId: an id of another kind put between them
    // would be given a launcher material.
    for (int id = static_cast<int>(ItemId::SpinnerLauncher1); id <= static_cast<int>(ItemId::IceLauncher3); ++id)
        launchers.ListMaterial.push_back({static_cast<ItemId>(id), table::LauncherMaterial(static_cast<ItemId>(id), false)});
    out.Launchers = &launchers;

    // Ball and trail share a group, because a trail is seen only behind a moving ball. The other
    // types have a group each.
    world.Displays = {{{ItemType::Ball, ItemType::Trail}, engine::Ref(&ballGroup)},
                      {{ItemType::Field}, engine::Ref(&fieldGroup)},
                      {{ItemType::Spinner}, engine::Ref(&spinnerGroup)},
                      {{ItemType::Fire}, engine::Ref(&fireGroup)},
                      {{ItemType::Ice}, engine::Ref(&iceGroup)}};
    // Built hidden. The panel's root does not contain this object, so it has to be shown and
    // hidden separately.
    root.SetActive(false);
    return out;
}

} // namespace

// Builds the panel on the given root, along with its showroom, and returns the InventoryUI that
// runs it. The category buttons call back into that component, which gets references to the
// buttons, the list, the tile pool and the showroom. The root is left inactive, so the caller
// decides when it opens.
InventoryUI& BuildInventoryPanel(engine::SceneObject& rootObject, const InventoryPanelHooks& hooks) {
    auto& engine = rootObject.GetEngine();
    // Paired with EndBuild at the bottom, so an early return added in between would leave the
    // build open.
    engine.BeginBuild();
    // The caller may pass a root that already has a rect, so one is added only where it is
    // missing.
    if (!rootObject.GetComponent<engine::RectTransform>()) rootObject.AddComponent<engine::RectTransform>();
    UiBuilder root(rootObject);
    // Comes first, to lie behind the rest of the panel, and takes raycasts so that presses do not
    // fall through to what is underneath.
    root.Panel("Background").Color(palette::Night).Raycast(true);
    meta_ui::Caption(root, "Title", "Menu/Inventory", {0.2f, 0.9f}, {0.8f, 0.97f}, 0.045f, palette::Gold);
    auto& ui = rootObject.AddComponent<InventoryUI>();
    auto& guard = rootObject.AddComponent<AnimatedButtonCheck>();
    ui.AnimatedButtonCheck = engine::Ref(&guard);
    ui.SlotMachineManager = engine::Ref(hooks.Pictures);
    ui.StageSettings = engine::Ref(hooks.Stage);

    // The showroom's picture.
    auto screen = root.Panel("Showroom");
    screen.Fixed({0.5f, 0.73f}, {960, 540}).Color({1, 1, 1, 1}).Rounded(0.06f).Raycast(false);
    auto showroom = BuildShowroom(*rootObject.GetScene());
    showroom.World->Screen = engine::Ref(screen.GetImage());
    // 640 by 360 has the same 16:9 shape as the 960 by 540 panel, so the picture is enlarged 1.5
    // times without distortion. Change both sizes together.
    showroom.World->PictureWidth = 640;
    showroom.World->PictureHeight = 360;
    ui.ShopWorld = engine::Ref(showroom.World);
    ui.MainBallInventory = engine::Ref(showroom.Ball);
    ui.TrailInventory = engine::Ref(showroom.Trails);
    ui.FieldInventory = engine::Ref(showroom.Fields);
    ui.LauncherInventory = engine::Ref(showroom.Launchers);

    // Categories.
    engine::Ref<InventoryUI> self(&ui);
    // Makes the click handler for one type. The reference and the type are captured by value,
    // because the handler is called long after the loop variables are gone.
    auto choose = [self](ItemType type) {
        return [self, type] {
            if (auto* u = self.Get()) u->SetTypeList(static_cast<int>(type));
        };
    };
    const std::pair<ItemType, const char*> rowOne[] = {
        {ItemType::Ball, "Inventory/Ball"}, {ItemType::Trail, "Inventory/Trail"}, {ItemType::Field, "Inventory/Field"}};
    std::vector<MenuSelector*> categoryRow;
    // Centres the row of four: the loop places its three buttons at -375, -125 and 125 and leaves
    // x at 375 for the launcher button. At 230 wide and 250 apart, they have gaps of 20.
    float x = -375;
    for (auto [type, key] : rowOne) {
        auto b = meta_ui::MakeButton(root, std::string("Category") + std::string(Enum::Name(type)), key, palette::Deep,
                                     {0.5f, 0.44f}, {230, 100}, {x, 0}, choose(type), palette::Felt);
        b.Animated->IsUnactiveOnEnable = false;
        ui.CategoryInventory.item.push_back({type, engine::Ref(b.Animated)});
        categoryRow.push_back(b.Selector);
        ui.CategorySelectors.emplace_back(b.Selector);
        if (type == ItemType::Ball) ui.BallButton = engine::Ref(b.Animated);
        x += 250;
    }
    // Uses the x the loop has left. The launcher category has no type of its own, so it opens on
    // the spinner, the first of its sub-categories.
    auto launcher = meta_ui::MakeButton(root, "CategoryLauncher", "Inventory/Launcher", palette::Deep, {0.5f, 0.44f},
                                        {230, 100}, {x, 0}, choose(ItemType::Spinner), palette::Felt);
    launcher.Animated->IsUnactiveOnEnable = false;
    // Kept apart from CategoryInventory, which maps a type to its button: this one stands for
    // three types, and those are entered with their own buttons below.
    ui.DefaultLauncher = engine::Ref(launcher.Animated);
    categoryRow.push_back(launcher.Selector);
    ui.CategorySelectors.emplace_back(launcher.Selector);
    meta_ui::LinkRow(categoryRow);

    const std::pair<ItemType, const char*> rowTwo[] = {{ItemType::Spinner, "Inventory/Spinner"},
                                                       {ItemType::Fire, "Inventory/Fire"},
                                                       {ItemType::Ice, "Inventory/Ice"}};
    std::vector<MenuSelector*> subRow;
    // Three buttons at -250, 0 and 250, each 220 wide, with gaps of 30.
    x = -250;
    for (auto [type, key] : rowTwo) {
        auto b = meta_ui::MakeButton(root, std::string("Sub") + std::string(Enum::Name(type)), key, palette::Felt,
                                     {0.5f, 0.385f}, {220, 84}, {x, 0}, choose(type), palette::Ball);
        b.Animated->IsUnactiveOnEnable = false;
        ui.CategoryInventory.item.push_back({type, engine::Ref(b.Animated)});
        ui.SubCategoryLauncher.emplace_back(b.Object);
        ui.SubCategorySelectors.emplace_back(b.Selector);
        subRow.push_back(b.Selector);
        // The sub-categories start hidden, since they matter only for launchers; InventoryUI has
        // their objects in SubCategoryLauncher.
        b.Object->SetActive(false);
        x += 250;
    }
    meta_ui::LinkRow(subRow);

    // The list.
    auto list = root.Panel("List");
    list.Anchors({0.03f, 0.08f}, {0.97f, 0.35f}).Color(palette::Deep.WithAlpha(0.6f)).Rounded(0.04f);
    auto& scroll = list.Object().AddComponent<engine::ScrollView>();
    auto content = list.Node("Content");
    // Anchored across the list's top edge with the pivot at the top, so the content has the list's
    // width and grows downwards as its height is set. The height is 0 until the rows are laid out.
    content.Rect().AnchorMin = {0, 1};
    content.Rect().AnchorMax = {1, 1};
    content.Rect().Pivot = {0.5f, 1};
    content.Rect().SizeDelta = {0, 0};
    scroll.Content = engine::Ref(&content.Rect());
    ui.ContentTransform = engine::Ref(&content.Object());
    // Three tiles and two gaps take 3 * 300 + 2 * 28 = 956, so the list has to stay at least that
    // wide for rows of three.
    ui.TileSize = {300, 300};
    ui.TileGap = 28;
    // The pool's node stands beside Content and not in it, so the pool itself is no part of what
    // scrolls. Its size of 6 makes two rows of three.
    auto& pool = list.Node("Pool").Object().AddComponent<ItemBasePooler>();
    pool.m_template = TilePrefab();
    pool.m_size = 6;
    ui.ItemBasePooler = engine::Ref(&pool);

    auto back = meta_ui::MakeButton(root, "BackButton", "Gacha/Back", palette::Ball, {0.5f, 0.035f}, {300, 96},
                                    {0, 0}, hooks.OnBack);
    ui.BackButton = engine::Ref(back.Button);
    ui.BackSelector = engine::Ref(back.Selector);

    auto& first = rootObject.AddComponent<DefaultSelector>();
    // Everything but the ball's button, which is passed as the default: three categories, three
    // sub-categories and Back, seven in all. The tiles are not among them, since they do not exist
    // yet.
    std::vector<MenuSelector*> others(categoryRow.begin() + 1, categoryRow.end());
    others.insert(others.end(), subRow.begin(), subRow.end());
    others.push_back(back.Selector);
    first.SetDefault(categoryRow.front(), others);

    // Hidden only after every part is built and linked.
    rootObject.SetActive(false);
    engine.EndBuild();
    return ui;
}

} // namespace tambrell::content
