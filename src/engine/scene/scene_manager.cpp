#include "engine/scene/scene_manager.h"

#include "engine/anim/animator_controller.h"
#include "engine/core/alongside.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/reflect/json_read.h"
#include "engine/render/mesh.h"
#include "engine/scene/loader.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <system_error>
#include <thread>
#include <utility>

namespace engine {

std::vector<Object*> Scene::root_objects() const {
    std::vector<Object*> out;
    if (!world_) return out;
    for (auto& o : world_->objects())
        if (o->alive() && o->scene() == this && !o->transform().parent()) out.push_back(o.get());
    return out;
}

SceneManager::SceneManager(World& w) : world_(w) {
    active_ = std::make_unique<Scene>();
    active_->world_ = &w;
    active_->name_ = "";
}

SceneManager::~SceneManager() = default;

std::filesystem::path SceneManager::scene_path(std::string_view name) const {
    return world_.assets() / "scenes" / (std::string(name) + ".json");
}

namespace {
bool valid_scene_name(std::string_view n) {
    if (n.empty() || n.size() > 128) return false;
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
    return n.find("..") == std::string_view::npos;
}

bool read_file(const std::filesystem::path& p, std::string& out) { return read_text_file(p, out); }

// A few threads for a big document: the meshes are read alongside, and it is wanted soon.
unsigned build_threads() { return std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u); }

// read_json(text), a big document built on a few threads besides this one; `depth` is how deep
// it nests, -1 when not known.
Json read_scene_json(const std::string& text, int& depth, std::string& error) {
    JsonReading reading;
    depth = -1;
    if (!reading.parse(text)) {
        error = reading.error();
        return Json(Json::value_t::discarded);
    }
    reading.start_build(text.size() >= (std::size_t(64) << 10) ? build_threads() : 0);
    depth = reading.depth();  // counted while the build goes on
    return reading.take();
}
}  // namespace

bool SceneManager::scene_exists(std::string_view name) const {
    return valid_scene_name(name) && std::filesystem::exists(scene_path(name));
}

void SceneManager::load_scene(std::string_view name) { pending_ = std::string(name); }

bool SceneManager::switch_to(std::string_view name, const std::filesystem::path& file, Json& doc, int depth) {
    auto scene = std::make_unique<Scene>();
    scene->world_ = &world_;
    scene->name_ = std::string(name);
    scene->file_ = file;
    SceneLoader loader(world_, file.empty() ? std::string(name) : file.filename().string());
    loader.known_depth(depth);
    if (!loader.build(doc, scene.get())) {
        for (auto& e : loader.errors()) log::error("scene: {}", e);
        disposer_.dispose(std::move(doc));
        return false;
    }
    // Taken only once the loader has found them shallow enough; the document goes next.
    if (doc.is_object())
        if (auto it = doc.find("settings"); it != doc.end()) scene->settings_ = std::move(*it);
    disposer_.dispose(std::move(doc));
    // The old scene goes: every object not kept across loads.
    Scene* old = active_.get();
    for (auto& o : world_.objects())
        if (o->alive() && o->scene() == old && !o->survives_scene_load() && !o->transform().parent()) world_.kill(*o);
    retired_.push_back(std::move(active_));
    active_ = std::move(scene);
    for (auto& s : world_.systems()) s->scene_loading(*active_);
    loader.activate();
    for (auto& s : world_.systems()) s->scene_loaded(*active_);
    scene_loaded.invoke(*active_);
    log::info("scene \"{}\" loaded ({} objects)", name, loader.objects().size());
    return true;
}

bool SceneManager::load_scene_now(std::string_view name) {
    if (!valid_scene_name(name)) {
        log::error("scene: invalid scene name \"{}\"", name);
        return false;
    }
    auto path = scene_path(name);
    std::string text;
    if (!read_file(path, text)) {
        log::error("scene: no scene \"{}\" ({})", name, path.string());
        return false;
    }
    // Its meshes and controllers are read on other threads while the text is parsed here.
    MeshWarmup warm(world_.assets(), text);
    ControllerWarmup controllers(world_.assets(), text);
    int depth = -1;
    std::string why;
    Json doc = read_scene_json(text, depth, why);
    if (doc.is_discarded()) {
        log::error("scene: {} is not valid JSON: {}", path.filename().string(), why);
        return false;
    }
    text = std::string();  // the text goes before the objects are built
    warm.finish();
    controllers.finish();
    return switch_to(name, path, doc, depth);
}

bool SceneManager::load_scene_from_string(std::string_view name, const std::string& json_text) {
    MeshWarmup warm(world_.assets(), json_text);
    ControllerWarmup controllers(world_.assets(), json_text);
    int depth = -1;
    std::string why;
    Json doc = read_scene_json(json_text, depth, why);
    if (doc.is_discarded()) {
        log::error("scene: \"{}\" is not valid JSON: {}", name, why);
        return false;
    }
    warm.finish();
    controllers.finish();
    return switch_to(name, {}, doc, depth);
}

SceneCheck SceneManager::check_scene(std::string_view name) {
    SceneCheck r;
    std::string text;
    if (!valid_scene_name(name) || !read_file(scene_path(name), text)) {
        r.errors.push_back("no scene \"" + std::string(name) + "\"");
        return r;
    }
    std::string why;
    Json doc = read_json(text, &why);
    if (doc.is_discarded()) {
        r.errors.push_back(std::string(name) + ".json is not valid JSON: " + why);
        return r;
    }
    r = check_document(std::string(name) + ".json", doc);
    disposer_.dispose(std::move(doc));
    return r;
}

SceneCheck SceneManager::check_document(const std::string& label, const Json& doc) {
    SceneCheck r;
    SceneLoader loader(world_, label);
    r.ok = loader.build(doc, nullptr);
    r.errors = loader.errors();
    if (r.ok) world_.discard_dormant(loader.objects());  // built only to check: never awoken
    return r;
}

// The document of a scene loading asynchronously, built on threads of its own during the frames
// before its activation: the text was found to be JSON on the frame it always is, and nothing of
// the building is seen until the document is taken.
// The file is read and parsed on a thread from the frame it is found, the document begun right
// after; the next frame only asks whether it was JSON. The warm-ups look through the text on a
// thread of their own meanwhile: nobody waits for that before activation.
struct AsyncOperation::Build {
    std::string text;
    JsonReading reading;
    bool read = false;
    bool json = false;
    int depth = -1;
    std::shared_ptr<MeshWarmup> warm;
    std::shared_ptr<ControllerWarmup> controllers;
    Alongside warming;  // reads `text`: joined before it goes
    Alongside parsing;  // goes first: it reads `text` and `reading`, and starts `warming`

    void start(std::filesystem::path file, std::filesystem::path assets) {
        parsing.start([this, file = std::move(file), assets = std::move(assets)] {
            read = read_text_file(file, text);
            if (!read) return;
            warming.start([this, assets] {
                warm = std::make_shared<MeshWarmup>(assets, text);
                controllers = std::make_shared<ControllerWarmup>(assets, text);
            });
            json = reading.parse(text);
            if (!json) return;
            reading.start_build(build_threads());
            depth = reading.depth();  // counted while the build goes on
        });
    }
    // False when the file could not be read after all: `json` is then false too.
    bool was_read() {
        parsing.wait();
        return read;
    }
    bool parsed() {
        parsing.wait();
        return json;
    }
    Json take() { return reading.take(); }
    // Every file the scene names read, and the warm-ups handed over.
    void warmed(std::shared_ptr<MeshWarmup>& meshes, std::shared_ptr<ControllerWarmup>& animators) {
        parsing.wait();
        warming.wait();
        if (warm) warm->finish();
        if (controllers) controllers->finish();
        meshes = std::move(warm);
        animators = std::move(controllers);
    }
};

std::shared_ptr<AsyncOperation> SceneManager::load_scene_async(std::string_view name) {
    auto op = std::make_shared<AsyncOperation>();
    op->name_ = std::string(name);
    async_.push_back(op);
    return op;
}

void SceneManager::end_of_frame() {
    retired_.clear();  // their objects were freed at the end of an earlier frame
    // Asynchronous loads advance one stage a frame: read, parse, then wait for activation.
    for (std::size_t i = 0; i < async_.size(); ++i) {
        auto op = async_[i];
        if (op->done_) continue;
        if (op->stage_ == 0) {
            // Whether there is a file to read is known now, as when it was read here; it is read
            // with the parse.
            std::filesystem::path file = valid_scene_name(op->name_) ? scene_path(op->name_) : std::filesystem::path();
            if (file.empty() || !std::ifstream(file, std::ios::binary)) {
                log::error("scene: no scene \"{}\"", op->name_);
                op->failed_ = op->done_ = true;
                continue;
            }
            op->build_ = std::make_shared<AsyncOperation::Build>();
            op->build_->start(std::move(file), world_.assets());
            op->stage_ = 1;
            op->progress_ = 0.45f;
        } else if (op->stage_ == 1) {
            if (!op->build_->was_read()) {  // gone since it was found
                log::error("scene: no scene \"{}\"", op->name_);
                op->build_.reset();
                op->failed_ = op->done_ = true;
                continue;
            }
            bool json = op->build_->parsed();
            if (!json) {
                log::error("scene: {}.json is not valid JSON: {}", op->name_, op->build_->reading.error());
                op->build_.reset();
                op->warm_.reset();
                op->controllers_.reset();
                op->failed_ = op->done_ = true;
                continue;
            }
            op->stage_ = 2;
            op->progress_ = 0.9f;
        } else if (op->stage_ == 2 && op->allow_scene_activation) {
            int depth = -1;
            if (op->build_) {
                depth = op->build_->depth;
                op->parsed_ = op->build_->take();
                op->build_->warmed(op->warm_, op->controllers_);
                op->build_.reset();
            }
            bool ok = switch_to(op->name_, scene_path(op->name_), op->parsed_, depth);
            op->warm_.reset();  // the scene holds what it uses
            op->controllers_.reset();
            disposer_.dispose(std::move(op->parsed_));
            op->failed_ = !ok;
            op->done_ = true;
            op->progress_ = 1.0f;
        }
    }
    std::erase_if(async_, [](const std::shared_ptr<AsyncOperation>& o) { return o->done_; });

    if (!pending_.empty()) {
        std::string name;
        name.swap(pending_);
        load_scene_now(name);
    }
}

}  // namespace engine
