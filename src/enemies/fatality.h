#pragma once
// The fatality on the Doctor's object (`Kill`): once the player is free it hides the HUD, walks and
// turns him onto one of three stand points chosen by where the Doctor stands, plays that death with
// the Doctor's animation, blood, camera moves and a sound, and hands over to the level's game over.
// `Catch` is the scripted capture that ends through its scene events instead.
#include "engine/anim/animator.h"
#include "engine/audio/clip.h"
#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/platform/ik.h"
#include "engine/routine/routine.h"

#include <memory>
#include <string>
#include <vector>

namespace game {

class controlador;
class libreria;

class Kill : public engine::Behaviour {
public:
    engine::Ref<libreria> Libreria;
    std::vector<engine::Ref<engine::Object>> pos;
    std::vector<engine::Ref<engine::Object>> bloodPos;
    engine::Ref<engine::Object> doctor;
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<bool> botonesBool;
    std::vector<engine::EventList> eventos;
    engine::Ref<engine::Object> blood;
    engine::Ref<engine::Animator> animDoc;
    engine::Ref<controlador> control;
    engine::Ref<engine::GrounderIK> groundIK;
    std::vector<engine::Ref<engine::Object>> CaminoPos;
    engine::LayerMask layer;
    std::vector<std::shared_ptr<engine::AudioClip>> soundFatality;

    int fatalidades = 0;  // fatalities triggered so far
    int elegida = 0;      // the fatality chosen last (1 to 3)

    // The longest both bodies are waited for to come to rest on the stand point.
    static constexpr float reposo_timeout = 1.0f;

    void awake() override;

    void Killer();
    engine::Routine killer1();
    engine::Routine Fatality1();
    engine::Routine Fatality2();
    engine::Routine Fatality3();
    engine::Routine GroundIK();
    // Bearing of this object from `origen`, 0 to 360 degrees.
    float angle(const engine::Object& origen) const;
    bool caminoLibre(const engine::Object& desde, const engine::Object& hasta) const;
    void OcultarBotones();
    void MostrarBotones();

    // Fatality 1 to 3 for a Doctor at `bearing` from the player with the free path `libre`.
    static int choose(float bearing, bool libre);

private:
    void begin_fatality(bool look_down);
    engine::Routine end_fatality();
    void play_sound(std::size_t k);
    void blood_at(std::size_t k);
    engine::Object* player() const;
};

class Catch : public engine::Behaviour {
public:
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> pos;
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<bool> botonesBool;
    std::shared_ptr<engine::AudioClip> sonido;

    void Interactuar();
    engine::Routine Interactuar1();
    engine::Routine Accion();
    void Sonido();
    void LoadScene(const std::string& c);
    void MostrarBotones();

private:
    void OcultarBotones();
};

}  // namespace game
