#pragma once
// Builds a scene's objects from its JSON document, with errors that name file, object,
// component and field.
#include "engine/reflect/codec.h"

#include <string>
#include <vector>

namespace engine {

class World;
class Scene;
class Object;

class SceneLoader {
public:
    SceneLoader(World& w, std::string file_label);
    // Creates every object dormant and sets every field; on any error nothing is left behind.
    bool build(const Json& doc, Scene* scene);
    // The document nests at most `levels` deep, as its reader counted (JsonReading::depth; -1:
    // not known): the depth checks that cannot fail then walk nothing.
    void known_depth(int levels) { known_depth_ = levels; }
    // Runs awake/on_enable over the built objects, in file order.
    void activate();
    const std::vector<std::string>& errors() const { return errors_; }
    const std::vector<Object*>& objects() const { return objects_; }

private:
    class Context;
    void discard();

    World& world_;
    std::string file_;
    std::vector<std::string> errors_;
    std::vector<Object*> objects_;
    int known_depth_ = -1;
};

// Applies a "layers" block ({"8": "Ground", ...}) to the layer names.
void apply_layer_names(const Json& settings);

}  // namespace engine
