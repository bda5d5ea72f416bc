// The play scene: one level of the current theme. The level picture sits in a zoom container
// that pinches and pans (ZoomPan); ten objects lie on it and ten tray icons list what is still to
// find. Around it: pause, skip-level and hint buttons, the hint and lives counters
// (PlayCounters), and the pause panel that also serves as the level-end panel (PausePanel). The
// scene builds and places its nodes, judges taps and assembles the three parts.
//
// Sections of spot_diff.cpp: construction, layout, tap judging, hints, the panel's buttons,
// celebration.
//
// The daily challenge scene derives from this one; what it changes is the protected virtual
// members below (level mapping, layout, object look, skip button place, level end, restart and
// back targets, extra panel).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/base/check.h"
#include "engine/base/types.h"
#include "engine/scene/layer.h"
#include "game/play/level_layout.h"
#include "game/play/pause_panel.h"
#include "game/play/play_counters.h"
#include "game/play/zoom_pan.h"
#include "game/screens/named_screen.h"
#include "game/state/theme_catalogue.h"

namespace eng {
class Label;
class Menu;
class MenuItemImage;
class Node;
class ParticleSystem;
class Scene;
class Sprite;
class LayerColor;
}  // namespace eng

class Spot_Diff : public eng::Layer, public NamedScreen {
public:
    static constexpr std::string_view kScreenName = "Spot_Diff";
    std::string_view screenName() const override { return kScreenName; }
    static constexpr int kObjectCount = themes::kObjectsPerLevel;
    // Tags of an object sprite.
    static constexpr int kUnfoundTag = 1;
    static constexpr int kFoundTag = 2;
    // Action tag of the container's spring-back.
    static constexpr int kSpringBackTag = ZoomPan::kSpringBackTag;
    // Counts from this value on are shown as "∞".
    static constexpr int kInfiniteCount = PlayCounters::kInfiniteCount;
    // Half-height of the band around the window's centre where taps are judged.
    static constexpr float kTapBandHalfHeight = 410.0f;
    // Where objects wait before the layout places them (far right, out of the window).
    static constexpr float kParkingX = 512000.0f;

    // A new scene holding a new play layer for the stored theme and Level_no.
    static std::unique_ptr<eng::Scene> createScene();
    static std::unique_ptr<Spot_Diff> create();
    ~Spot_Diff() override;
    bool init() override;

    // Switches input delivery back on after the pause that follows a find.
    void set_touch_enable(float dt);

    // Layout: tray icons to their slots, objects to their offsets from the window centre.
    virtual void Diff_Obj_Position(float dt);

    // Zoom and pan (see ZoomPan).
    eng::Vec2 clampBackgroundPosition(eng::Vec2 p) const { return zoomPan_.clampPosition(p); }
    eng::Vec2 applyElasticBounds(eng::Vec2 p) const { return zoomPan_.applyElasticBounds(p); }

    // Hints and the per-frame counter refresh.
    void Hint_clicked(eng::Node* sender);
    void refreshCounters(float dt);

    // The pause and level-end panel and its buttons.
    void Create_pause();
    void Pause_open();
    void Pause_clicked(eng::Node* sender);
    void SkipLevel_clicked(eng::Node* sender);
    void play_clicked(eng::Node* sender);
    virtual void replay_clicked(eng::Node* sender);
    virtual void Next_clicked(eng::Node* sender);
    virtual void Level_clicked(eng::Node* sender);
    void Game1_clicked(eng::Node* sender);
    void Game2_clicked(eng::Node* sender);
    void Game3_clicked(eng::Node* sender);
    void Game4_clicked(eng::Node* sender);
    void PausePopup_bg_clicked(eng::Node* sender);
    void PausePopup_clicked(eng::Node* sender);
    // The back key does nothing during play.
    void onKeyReleased(eng::KeyCode key) override;

    // The find celebration at effect_position.
    void celebrate(float dt);

    // Tells play scenes apart across their lives: every new one gets the next number.
    std::uint32_t serial() const { return serial_; }

    // Starts decoding a level's own pictures (the picture and its objects) on the worker
    // threads, so that the scene showing them next does not wait for them.
    static void prefetchLevelPictures(const std::string& prefix, int level);

    // A new scene of this scene's own kind, for the same level (restart from a popup).
    std::unique_ptr<eng::Scene> sameKindScene() { return createSameKindScene(); }

    // Read-outs for tests and scripts.
    eng::Node* zoom() const { return zoomContainer; }
    eng::Sprite* picture() const { return levelPicture; }
    eng::Sprite* object(int k) const { return eng::oneBased(image_pattern_toy, k); }
    eng::Sprite* trayIcon(int k) const { return eng::oneBased(tray_icon, k); }
    eng::Sprite* wrongSpotMarker() const { return wrong_spot_marker; }
    eng::LayerColor* pausePanel() const { return panel_.layer(); }
    eng::Sprite* pauseTitle() const { return panel_.title(); }
    eng::Menu* playMenu() const { return panel_.playMenu(); }
    eng::Menu* nextMenu() const { return panel_.nextMenu(); }
    eng::Menu* replayMenu() const { return panel_.replayMenu(); }
    eng::Menu* levelMenu() const { return panel_.levelMenu(); }
    eng::Menu* pauseMenu() const { return Pause_menu; }
    eng::Menu* hintMenu() const { return Hint_menu; }
    eng::Menu* skipLevelMenu() const { return SkipLevel_menu; }
    eng::Menu* gameMenu(int k) const { return panel_.gameMenu(k); }
    eng::MenuItemImage* pauseBackdrop() const { return panel_.backdrop(); }
    eng::MenuItemImage* pauseFrame() const { return panel_.frame(); }
    eng::Label* hintLabel() const { return counters_.hintLabel(); }
    eng::Label* livesLabel() const { return counters_.livesLabel(); }
    eng::ParticleSystem* hintEffect(int k) const { return counters_.hintEffect(k); }
    eng::ParticleSystem* lastParticle() const { return lastParticle_; }
    int foundObjects() const { return found_objects; }
    bool pinching() const { return zoomPan_.pinching(); }
    eng::Vec2 effectPosition() const { return effect_position; }

protected:
    // --- What the daily challenge scene changes ---------------------------------------------
    // The level actually played for a stored Level_no (0 and 31 play level 1).
    virtual int normalisedLevel(int level) const;
    // Places tray icons and objects (the regular scene: Diff_Obj_Position).
    virtual void positionLevelObjects();
    // Look of the object sprites.
    virtual float objectScale() const { return 1.0f; }
    virtual int objectOpacity() const { return 255; }
    virtual int objectZOrder() const { return 0; }
    // Centre of the skip-level button's menu.
    virtual eng::Vec2 skipLevelPosition() const;
    // Heights of the row of the pause and skip buttons and of the row of the hint button and
    // the lives plate.
    float topControlsY() const;
    float bottomControlsY() const;
    // Panels built after the play screen's own nodes (the regular scene: Create_pause).
    virtual void createPanels();
    // The tenth find: rating request, level-end arrangement, unlock, Pause_open.
    virtual void onLevelCompleted();
    // What restart, next and the out-of-lives restart open.
    virtual std::unique_ptr<eng::Scene> createSameKindScene();

    // --- Shared by both scenes ---------------------------------------------------------------
    // Tray icon k at tray slot k.
    void placeTrayIcons();
    // Object k at the record's offset k from the picture's centre.
    void placeObjects(const LayoutRecord& record);
    // A grey full-view panel, hidden until opened (see PausePanel::addHidden).
    eng::LayerColor* addHiddenPanel(int localZ);

    // --- Shared steps -----------------------------------------------------------------------
    // Asks for the rating dialog 1.0 s from now, from level 3 on, while not rated.
    void requestRatingIfDue();
    // Writes the unlock key of the level after Level_no and flushes.
    void unlockNextLevel();
    // Tap judging.
    bool onTouchBegan(eng::Touch& touch);
    void onTouchEnded(eng::Touch& touch);
    void Find(int object);
    void Miss(eng::Vec2 containerPoint);
    // Switches input off now and back on in 0.7 s.
    void pauseInput();

    // --- Members, in the game's order --------------------------------------------------------
    eng::Sprite* gap_background = nullptr;
    eng::Sprite* panel_top = nullptr;
    eng::Sprite* panel_bottom = nullptr;
    std::array<eng::Sprite*, kObjectCount> image_pattern_toy{};
    std::array<eng::Sprite*, kObjectCount> tray_icon{};
    eng::Sprite* overlap_probe = nullptr;
    eng::Node* zoomContainer = nullptr;
    eng::Sprite* levelPicture = nullptr;
    ZoomPan zoomPan_;
    std::map<int, eng::Vec2> touchStartPoints;
    float tapSlop = 15.0f;
    eng::Sprite* wrong_spot_marker = nullptr;
    int total_objects = kObjectCount;
    int found_objects = 0;
    eng::Menu* Pause_menu = nullptr;
    // The pause and level-end panel.
    PausePanel panel_;
    eng::Menu* Hint_menu = nullptr;
    eng::Menu* SkipLevel_menu = nullptr;
    // The hint and lives counters.
    PlayCounters counters_;
    eng::Vec2 effect_position;
    eng::Size viewSize;
    // The celebration's last particle system (the scene owns it).
    eng::ParticleSystem* lastParticle_ = nullptr;
    // Input is off after a find until set_touch_enable runs.
    bool inputPaused_ = false;
    // The player is leaving this scene: it no longer counts as the one being played.
    void leave();
    // One way out per scene: the first button that leaves it (Next, Retry, Menu, the daily
    // panel's Next and Back) takes it, and every later one is ignored; two would build two
    // scenes, the second over the first.
    bool takeWayOut();
    bool wayOutTaken_ = false;
    std::uint32_t serial_ = 0;
    // The level this scene plays (Level_no moves on when Next is pressed).
    int level_ = 0;
};
