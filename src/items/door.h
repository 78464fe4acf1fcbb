#pragma once
// The hinged house door: the player opens and closes it on either side, closes it behind while
// walking through, knocks, rattles it while locked and unlocks it with the key; enemies pull,
// push or kick it open. Four side triggers tell it where the player stands, and DoorInteract
// fires a list while an enemy works a door.
#include "engine/anim/animator.h"
#include "engine/audio/clip.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/physics/collider.h"
#include "engine/routine/routine.h"
#include "items/interaction_frame.h"

#include <memory>
#include <string>
#include <vector>

namespace game {

class controlador;
class PosicionarEstatico;
class soundGame;

enum class lista { WoodDoor = 0, GlassDoor = 1 };

class Door1 : public FrameTarget {
public:
    lista clase = lista::WoodDoor;
    engine::Ref<PosicionarEstatico> posicionar;
    std::vector<engine::Ref<engine::Collider>> colider;
    std::vector<engine::Ref<engine::Object>> pos;  // markers 0 to 13
    std::vector<float> tiempoPos;
    std::vector<engine::Vec3> angulos;
    std::vector<float> tiempoMirar;
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Animator> animDoor;
    bool isLock = false;
    bool knock = false;
    bool unlock = false;
    bool openKey = false;
    bool openIn = false;
    bool openOut = false;
    bool closeOut = false;
    bool closeInBackDoor = false;
    bool closeIn = false;
    bool Out = false;
    bool OutLock = true;
    bool isUsed = false;
    bool abrirIn = false;
    bool cerrarOut = false;
    bool cerrarInBack = false;
    bool closeDoor = false;
    bool openDoor = false;
    engine::Ref<controlador> Control;
    std::string lockEstado = "LockDoor";
    std::string tocarPuerta = "tocarPuerta";
    std::string PuertaEstado = "PuertaEstado";
    std::string estado = "estado";
    int cantidad = 0;
    int cantidad1 = 1;
    int cantidad2 = 0;
    int cantidad3 = 1;
    bool accion = false;
    int i = 0;
    engine::Ref<soundGame> sonido;
    engine::Ref<engine::Object> mensajeKnock;
    engine::Ref<engine::Object> mensajeLock;
    engine::EventList knockDoor;
    engine::EventList ikLockOut, ikLockIn, ikCloseOut, ikCloseIn, ikOpenIn, ikUnlockKey, ikOpenOut, ikOpenOutWithKey;
    std::vector<engine::EventList> eventos;
    bool reproduciendoSegundaParte = false;
    std::string capa;
    std::string idLlave;

    void awake() override;
    void start() override;
    void late_update() override;

    // Messages from the player controller.
    void PickUp() override;
    engine::Routine PickUp1() override;
    engine::Routine SegundaParte1() override;

    // Enemies and scares.
    void AbrirPuerta(int amount, float speedAnim);
    engine::Routine AbrirPuerta1(int amount, float speedAnim);
    void PatearPuerta();
    engine::Routine PatearPuerta1();
    void InteractuarOff();
    void InteractuarOn();

    // Scene bindings.
    void DesbloquearPuerta();
    void DesbloquearPuertaSinLlave();
    void OpenWithKey();
    engine::Routine OpenWithKey1();
    void ResetAnimationDoor();
    void ForceOpen(std::shared_ptr<engine::AudioClip> clip);
    void DoorObstacle(bool b);
    engine::Routine DoorObstacle1(bool b);
    void DetectarLockPos(bool b) { OutLock = b; }

    // The in-place steps of the player's actions.
    void OpenDoorKey();
    void LockDoor();
    void KnockDoor();
    void OpenOut();
    void CloseOut();
    void OpenIn();
    void CloseIn();
    void CloseInBack();
    void HandleTrigger(bool b);
    void Reset();

    engine::Routine Inicio();

    bool is_open() const { return openDoor && !closeDoor; }
    bool is_closed() const { return closeDoor && !openDoor; }

private:
    engine::Animator* player_animator() const;
    void door_estado(int v);
    void player_reset();
    // Frame steps 5 and 6 for player marker `k` (angles and speeds from entry `entry`).
    engine::Routine approach(std::size_t k, std::size_t entry, float pitch, std::function<void()> after_start = {},
                             std::function<bool()> stop_early = {});
    void look(float speed, float pitch, std::size_t marker);
    Markers markers() { return Markers(pos, angulos, tiempoPos, tiempoMirar); }
    float door_sound_volume() const { return 0.3f; }
};

// The side triggers: each sets one flag of its door from where the player stands.
class DoorSide : public engine::Behaviour {
public:
    engine::Ref<Door1> door;

    void on_trigger_stay(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;

protected:
    virtual bool& flag(Door1& d) const = 0;
    // Whether the flag holds while the player stays: the door not open (OpenIn) or open.
    virtual bool wanted_open() const { return true; }
};

class OpenIn : public DoorSide {
protected:
    bool& flag(Door1& d) const override { return d.openIn; }
    bool wanted_open() const override { return false; }
};
class Out : public DoorSide {
protected:
    bool& flag(Door1& d) const override { return d.Out; }
};
class CloseOut : public DoorSide {
protected:
    bool& flag(Door1& d) const override { return d.closeOut; }
};
class CloseInBack : public DoorSide {
protected:
    bool& flag(Door1& d) const override { return d.closeInBackDoor; }
};

// Fires `evento` every frame while the enemy that entered works the door `puertaRef`.
class DoorInteract : public engine::Behaviour {
public:
    std::string tagId;
    engine::Ref<engine::Object> puertaRef;
    engine::EventList evento;
    bool ejectuando = false;

    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;
    engine::Routine Evento(engine::Ref<engine::Object> enemigo);
};

}  // namespace game
