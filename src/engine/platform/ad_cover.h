#pragma once
// The local ad service's own picture: a full-screen panel over everything while an ad shows, as a
// real ad network draws its ad over the game.
#include "engine/core/component.h"

namespace engine {

class World;
class AdService;

class AdCover : public Behaviour {
public:
    // Builds the cover in `world`, kept across scene loads, watching `service`.
    static AdCover& create(World& world, const AdService& service);

    void update() override;
    Object* panel() const { return panel_; }

private:
    const AdService* service_ = nullptr;
    Object* panel_ = nullptr;
};

}  // namespace engine
