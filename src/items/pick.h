#pragma once
// Taking a loose item by hand: the approach and hand choice (Pick), the components that put each
// kind into the inventory when the hand has it, and the hand reach on the player.
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/platform/ik.h"
#include "engine/routine/routine.h"

#include <vector>

namespace game {

class controlador;
class libreria;
class soundGame;
class ControlInventario;
class AguaInventario;
class VendaInventario;

class Pick : public engine::Behaviour {
public:
    bool LookObject = false;
    engine::Ref<engine::Object> pos;
    engine::Ref<engine::Object> ui;
    engine::Ref<engine::Object> mensajeObjeto;
    engine::Ref<engine::Object> mensajeInventarioLleno;
    engine::Ref<engine::Object> camSecundaria;
    engine::Ref<engine::Object> jugador;
    engine::Ref<controlador> control;
    bool pisadas = false;
    engine::Ref<engine::Object> ik;
    int idInventario = 0;
    bool mirar = false;
    float tiempoPisadas = 0.0f;
    float tiempoLimite = 0.0f;
    bool derecha = false;
    float t = 0.0f;
    float distancia = 0.0f;
    int effectorsIk = 0;
    float velocidadPos = 0.18f;
    engine::Vec3 coordenadas{0.0f};
    engine::Vec3 copyPosJugador{0.0f};
    float limite = 0.0f;
    float copyLimite = 0.0f;
    int layerToChange = 0;

    void awake() override;

    void Interactuar();
    engine::Routine Interactuar1();
    engine::Routine Mirar();
    engine::Routine FueraDelLimite();
    void DentroDelLimite();
    void AfterPick();
    void CorregirAfterPick();
    void ContinuarIk();
    void Destruir();
    void MostrarMensaje();
    void MostrarMensajeObjeto();

    // Whether the inventory would take one more of this item; shows the refusal's message if not.
    bool cabe();

private:
    void aim();
};

// What the pick-up components share: the inventory, the entry, its icon and the sound.
class PickUpEntry : public engine::Behaviour {
public:
    engine::Ref<ControlInventario> inventario;
    engine::Ref<engine::Object> objeto;       // the entry object
    engine::Ref<engine::Object> objetoImage;  // the entry's icon
    engine::Ref<soundGame> sonido;

    // The hand has the item: onto its stack, or into the first free slot.
    void PickUp();
    void Destruir();

protected:
    // Stackable kinds report their entry's count; -1 for the single items.
    virtual int count() const { return -1; }
    // Tells the entry its slot.
    virtual void give(int slot);
};

class PickAgua : public PickUpEntry {
public:
    engine::Ref<AguaInventario> maxAgua;

protected:
    int count() const override;
};

class PickVela : public PickUpEntry {
public:
    engine::Ref<libreria> Libreria;

protected:
    int count() const override;
};

class PickVenda : public PickUpEntry {
public:
    engine::Ref<VendaInventario> maxVenda;

protected:
    int count() const override;
};

// The axe and the hammer: their entry's slot is set directly.
class PickHacha : public PickUpEntry {
protected:
    void give(int slot) override;
};

class PickMartillo : public PickUpEntry {
protected:
    void give(int slot) override;
};

// Any other single item (hose, knife, fuel can, horn).
class pick : public PickUpEntry {};

class pickLlave : public PickUpEntry {};

// The hand reach on the player: moves a hand to the item through the interaction system, whose
// timeline (scene data) calls back at its moments.
class IkInteractionControl : public engine::Behaviour {
public:
    engine::Ref<engine::InteractionObject> interactionObject;
    std::vector<int> effectors{0, 1};  // 0 left hand, 1 right hand
    static inline engine::Ref<engine::Object> Obj;  // the item now being handled, one for the class
    engine::Ref<engine::InteractionSystem> interactionSystem;

    // The item; scene lists may also name it (an active object of that name).
    void ObjetoInteractuar(const engine::Value& obj);
    void AplicarIk(int i);
    void Continuar(int i);
    void ContinuarEspecificoIK(int i);
    void MultipleIk(int limite);

private:
    engine::Effector effector(int i) const;
    bool valid(int i) const { return i >= 0 && i < static_cast<int>(effectors.size()); }
    // Nothing to reach for: the player is let go instead of staying locked.
    void release_player(const char* why);
};

}  // namespace game
