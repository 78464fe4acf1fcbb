#pragma once
// The DROP button: shown only while there is something to let go of, here and now: what the right
// hand holds other than the lit candle (the fuel can), or the carried ladder once its spot is in
// reach. A press drops the one, or sets the other down on its spot.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

class controlador;
class GuiBotones;

class BotonSoltar : public engine::Behaviour {
public:
    engine::Ref<engine::Object> boton;  // the button shown and hidden
    engine::Ref<controlador> control;   // found on this object when unset
    engine::Ref<GuiBotones> botones;    // likewise

    void start() override;
    void late_update() override;

    // Bound to the button.
    void Soltar();
    // Whether the button is to show this frame.
    bool puede_soltar() const;

private:
    bool libre() const;
    // The carried ladder's spot is what the drawer ray sees.
    bool escalera_en_su_sitio() const;
};

}  // namespace game
