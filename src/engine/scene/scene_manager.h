#pragma once
// Scenes by name: JSON files under assets/scenes, loaded synchronously or asynchronously.
#include "engine/event/multicast.h"
#include "engine/reflect/codec.h"
#include "engine/scene/disposer.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class World;
class Object;
class MeshWarmup;
class ControllerWarmup;

class Scene {
public:
    const std::string& name() const { return name_; }
    const std::filesystem::path& file() const { return file_; }
    // The file's "settings" block (layers, navigation, lighting ...), read by the systems.
    const Json& settings() const { return settings_; }
    std::vector<Object*> root_objects() const;

private:
    friend class SceneManager;
    friend class SceneLoader;
    World* world_ = nullptr;
    std::string name_;
    std::filesystem::path file_;
    Json settings_ = Json::object();
};

class AsyncOperation {
public:
    // 0 .. 0.9 while loading; held at 0.9 while activation is not allowed; 1 once done.
    float progress() const { return progress_; }
    bool is_done() const { return done_; }
    bool failed() const { return failed_; }
    bool allow_scene_activation = true;

private:
    friend class SceneManager;
    std::string name_;
    int stage_ = 0;
    Json parsed_;
    struct Build;
    std::shared_ptr<Build> build_;      // the document, parsed and made on threads while it waits
    std::shared_ptr<MeshWarmup> warm_;  // the meshes it names, read while it waits
    std::shared_ptr<ControllerWarmup> controllers_;  // and its animator controllers, parsed
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
};

// The result of parsing and checking a scene file.
struct SceneCheck {
    bool ok = false;
    std::vector<std::string> errors;
};

class SceneManager {
public:
    explicit SceneManager(World& w);
    ~SceneManager();

    // Switches scene at the end of this frame. Unknown or invalid scenes log and keep the current one.
    void load_scene(std::string_view name);
    // Switches now (boot, tests). Returns false, logged, when the scene cannot be loaded.
    bool load_scene_now(std::string_view name);
    // Loads over the next frames; the switch happens at the end of the frame in which it is allowed.
    std::shared_ptr<AsyncOperation> load_scene_async(std::string_view name);
    // Loads a scene from JSON text (tests); `name` is what active_scene() reports.
    bool load_scene_from_string(std::string_view name, const std::string& json_text);

    Scene* active_scene() const { return active_.get(); }
    std::string active_scene_name() const { return active_ ? active_->name() : std::string(); }
    std::filesystem::path scene_path(std::string_view name) const;
    bool scene_exists(std::string_view name) const;

    // Parses and validates without touching the world (tests, tools).
    SceneCheck check_scene(std::string_view name);
    // The same for a parsed document; `label` names it in the errors.
    SceneCheck check_document(const std::string& label, const Json& doc);

    // Raised after a scene was loaded and its objects awoken.
    Event<Scene&> scene_loaded;

    void end_of_frame();
    // Frees thrown-away memory off the frame; drained before the world's scenes go.
    Disposer& disposer() { return disposer_; }

private:
    // Takes the document: it is handed to the disposer once read. `depth`: how deep it nests, as
    // its reader counted (-1: not known).
    bool switch_to(std::string_view name, const std::filesystem::path& file, Json& doc, int depth);

    World& world_;
    std::unique_ptr<Scene> active_;
    std::vector<std::unique_ptr<Scene>> retired_;
    std::string pending_;
    std::vector<std::shared_ptr<AsyncOperation>> async_;
    Disposer disposer_;  // last: drained before anything else here goes
};

}  // namespace engine
