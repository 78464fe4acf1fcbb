/*
 * Computes how much light a light component casts on a surface point, and loads its type from JSON
 * as an integer or a name. Enabling the component adds it to the world's render system and
 * disabling removes it; without such a system both do nothing. The coarse range test and the full
 * illuminance calculation share the same range limit.
 */
#include "engine/render/light.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "engine/render/render_system.h"

#include <cmath>

namespace engine {

ENGINE_COMPONENT(Light, Component, [](auto& t) {
    t.field("type", &Light::type)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .field("spot_angle", &Light::spot_angle)
        .method("set_intensity", &Light::set_intensity);
});

bool Codec<LightType>::load(LightType& out, const Json& j, LoadContext& ctx) {
    long long i = 0;
    if (json_integer(j, 0, 2, i)) {
        out = static_cast<LightType>(i);
        return true;
    }
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // The unsigned char cast matters because tolower is undefined for negative char values.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (s == "directional") { out = LightType::directional; return true; }
        if (s == "point") { out = LightType::point; return true; }
        if (s == "spot") { out = LightType::spot; return true; }
    }
    ctx.error("expected a light type (directional, point, spot), got " + json_show(j));
    return false;
}

namespace {
float smooth(float e0, float e1, float x) {
    float t = mathf::clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
}  // namespace

Vec3 Light::illuminance(const Vec3& p, const Vec3& normal) const {
    Vec3 c = Vec3(color) * intensity;
    Vec3 forward = transform().forward();
    if (type == LightType::directional) return c * std::max(0.0f, glm::dot(normal, -forward));
    Vec3 to = transform().position() - p;
    float d = vec::magnitude(to);
    if (d >= range || range <= 0) return Vec3(0.0f);
    // Avoids dividing by zero when the point sits on the light; straight up stands in as the
    // direction.
    Vec3 l = d > 1e-6f ? to / d : Vec3(0, 1, 0);
    float r = d / range;
    // Fades smoothly to zero at the range: at half range, (1 - 0.25)^2 = 0.5625.
    float atten = (1.0f - r * r) * (1.0f - r * r);
    float k = atten * std::max(0.0f, glm::dot(normal, l));
    if (type == LightType::spot) {
        float half = spot_angle * 0.5f * mathf::deg2rad;
        // Cosine falls as the angle grows, so inner exceeds outer. A spot_angle of 60 gives full
        // light within 24 degrees of forward and none beyond 30.
        float outer = std::cos(half), inner = std::cos(half * 0.8f);
        k *= smooth(outer, inner, glm::dot(-l, forward));
    }
    return c * k;
}

bool Light::reaches(const Vec3& closest) const {
    if (type == LightType::directional) return true;
    // Ignores the spot cone, so true does not guarantee any light arrives.
    return vec::distance(closest, transform().position()) < range;
}

void Light::on_enable() {
    if (auto* rs = world().find_system<RenderSystem>()) rs->add(*this);
}

void Light::on_disable() {
    if (auto* rs = world().find_system<RenderSystem>()) rs->remove(*this);
}

}  // namespace engine
