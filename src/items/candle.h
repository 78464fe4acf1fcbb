#pragma once
// The candle: its stack of spares in the inventory and the service that takes it up, lights it,
// burns it down, blows it out and puts it away; the flame's lights; and the lighter variant.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/light.h"
#include "engine/routine/routine.h"
#include "engine/ui/graphic.h"
#include "shell/languages.h"

#include <string>
#include <vector>

namespace game {

class controlador;
class libreria;
class ControlInventario;

class VelaInventarioUpdate : public engine::Behaviour {
public:
    static constexpr float fresh = 40.0f;  // burn time of a new candle

    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> vela;       // the icon's rectangle
    engine::Ref<engine::Object> velaBoton;  // the HUD candle button
    engine::Ref<engine::Object> velaImage;  // the inventory icon
    std::string item;
    std::string emptyItem;
    engine::Ref<engine::Image> BigItem;
    engine::Ref<engine::Object> botonUsar;
    std::vector<std::string> mensaje;
    std::vector<engine::Ref<engine::Text>> texto;     // [0] description, [1] count label
    std::vector<engine::Ref<engine::Object>> icon;    // [0] not lit, [1] the burn indicator
    int cantidad = 0;
    engine::Ref<controlador> control;
    int casilla = 0;
    bool encendido = false;
    engine::Ref<engine::Image> colorIcon;
    float spendVelocity = 0.4f;
    bool forzarEncendido = false;
    bool soplar = false;
    float duracion = 0.0f;
    bool stopDuracion = false;
    bool forzarUso = false;
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> inventario;  // the panel
    LanguageFlags lenguaje{};
    engine::Ref<ControlInventario> inventarioControl;

    void start() override;

    // The HUD candle button: takes the candle up or puts it away.
    void handleVelaBoton();
    // For callers that mean one of the two: never turns a pending put-away into a take-up.
    void GuardarVela();
    void SacarVela();
    // Puts the lit candle out at once and takes it up again once the player is free.
    void ForzarApagado(bool b);
    engine::Routine ForzarApagado1(bool b);
    void handleSoplarVela(float t);
    void handleEncendido();
    void CargarDatos();
    void Guardar();
    void SetActive(int slot);
    void SumarCantidad(int valor);
    void RecargarVela();
    void Click();

    // The routines, started and stopped by name on this component.
    engine::Routine VelaBoton(int modo);
    engine::Routine Encendido();
    engine::Routine SoplarVela(float t);
    void Encender();
    void Apagar();

    bool lit();
    bool panel_open() const;

private:
    controlador* ctl();
    ControlInventario* model();
    bool busy();
    void label();
    void fill(float f);
    void add_fill(float d);
    void leave();
    void start_button(int modo);
};

// The flame's lights while the candle is in the hand.
class UsandoVela : public engine::Behaviour {
public:
    engine::Ref<controlador> control;
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> pos;
    engine::Ref<engine::Object> thisObj;
    engine::Ref<engine::Light> luz;
    engine::Ref<engine::Light> luzSecundaria;
    float velocidadOnOff = 4.0f;

    void on_enable() override;
    void late_update() override;
    engine::Routine LuzSmooth();
    void ApagarLuz();

private:
    void both(float i, float r2);
};

// A lighter with the candle's logic; nothing in the game switches it on.
class encendedor : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Object>> icon;
    bool encendido = false;
    bool detener = false;
    bool soplar = false;
    bool interferencia = false;
    float duracion = 10.0f;
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Image> colorIcon;
    float spendVelocity = 0.5f;
    engine::Ref<engine::Object> particulaVela;
    engine::Ref<controlador> control;
    bool encendedorOn = false;  // the lighter lit in the hand; nothing sets it

    void awake() override;
    void update() override;
    void handleEncendedorBoton();
    void handleEncendido();
    void handleSoplarEncendedor();
    void handleAplicarInterferencia(float t);
    void HandleDuracion(bool b);
    engine::Routine EncendedorBoton();
    engine::Routine Encendido();
    engine::Routine Apagar();
    engine::Routine SoplarEncendedor();
    engine::Routine AplicarInterferencia(float t);

private:
    void Encender();
    bool busy();
    // The update's own interference: one routine, its end moved by every frame.
    engine::Routine Interferencia();
    engine::RoutineHandle interferenciaRutina_;
    double interferenciaHasta_ = 0.0;
};

}  // namespace game
