#pragma once
// The tools' entries in the inventory panel: each is used on one object of the level (the axe on
// the boards, the hose on the barrel, the knife on the hood, the fuel can on the generator, the
// horn on its place, the key on its door). Most keep their slot in the store while held.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "shell/languages.h"

#include <string>
#include <vector>

namespace game {

class controlador;
class ControlInventario;
class InventarioParametros;
class BotonInventario;

class ToolEntry : public engine::Behaviour {
public:
    // What sets one tool apart.
    struct Kind {
        const char* store;   // T of the keys "casilla"T, "pos"T"X", "pos"T"Y"; nullptr: never saved
        const char* tag;     // what Usar must find in front of the player
        const char* target;  // ... and its object name; nullptr: Usar does nothing
        enum After { stays, leaves, destroyed } after;
        bool label_at_start;
    };

    engine::Ref<InventarioParametros> parametros;
    std::vector<std::string> mensaje;
    std::string item;
    engine::Ref<engine::Object> botones;
    int casilla = 0;
    LanguageFlags lenguaje{};

    void start() override;
    virtual void Click();
    virtual void Usar();
    void SetActive(int slot) { casilla = slot; }
    // Slot and icon position into the store, only while the tool is held.
    void Guardar();
    // Out of the inventory, and the entry object destroyed.
    virtual void Destruir();

    bool held();
    const Kind& kind() const { return kind_; }
    // The tool's store keys.
    std::string key_slot() const;
    std::string key_x() const;
    std::string key_y() const;

protected:
    explicit ToolEntry(Kind k) : kind_(k) {}
    // The entry's own icon rectangle, icon and refusal message ("Hacha", "HachaImage", "textoNoHacha").
    struct Parts {
        engine::Ref<engine::Object>* rect;
        engine::Ref<engine::Object>* icon;
        engine::Ref<engine::Object>* no;  // nullptr for the hammer
    };
    virtual Parts parts() = 0;
    engine::Object* icon() { return parts().icon->get(); }
    engine::Object* rect() {
        Parts p = parts();
        return *p.rect ? p.rect->get() : p.icon->get();
    }
    virtual controlador* ctl() const;
    virtual ControlInventario* model() const;
    virtual engine::Text* descripcion() const;
    virtual std::string empty_item() const;
    virtual engine::Image* big() const;
    virtual BotonInventario* toggle() const;
    // A refused use with the player free: the message object (the horn also logs why).
    virtual void refuse(bool ray_usable);
    // The tool leaves the inventory; its keys go with it.
    void leave();
    void label();
    void restore();

    Kind kind_;
};

class HachaInventario : public ToolEntry {
public:
    engine::Ref<engine::Object> Hacha, HachaImage, textoNoHacha;
    HachaInventario() : ToolEntry({"Hacha", "PickUp", "madera", Kind::stays, true}) {}

protected:
    Parts parts() override { return {&Hacha, &HachaImage, &textoNoHacha}; }
};

class MangueraInventario : public ToolEntry {
public:
    engine::Ref<engine::Object> Manguera, MangueraImage, textoNoManguera;
    MangueraInventario() : ToolEntry({"Manguera", "Interactuar", "barril", Kind::leaves, true}) {}

protected:
    Parts parts() override { return {&Manguera, &MangueraImage, &textoNoManguera}; }
};

class MartilloInventario : public ToolEntry {
public:
    engine::Ref<engine::Object> Martillo, MartilloImage;
    MartilloInventario() : ToolEntry({"Martillo", nullptr, nullptr, Kind::stays, false}) {}
    void Click() override;
    void Usar() override {}

protected:
    Parts parts() override { return {&Martillo, &MartilloImage, nullptr}; }
};

class CuchilloInventario : public ToolEntry {
public:
    engine::Ref<engine::Object> Cuchillo, CuchilloImage, textoNoCuchillo;
    int cantidadUso = 0;
    CuchilloInventario() : ToolEntry({"Cuchillo", "Interactuar", "capo", Kind::stays, true}) {}
    void ContadorUso(int i) { cantidadUso += i; }
    // Only after three counted uses.
    void Destruir() override;

protected:
    Parts parts() override { return {&Cuchillo, &CuchilloImage, &textoNoCuchillo}; }
};

class BidonInventario : public ToolEntry {
public:
    engine::Ref<engine::Object> Bidon, BidonImage, textoNoBidon;
    BidonInventario() : ToolEntry({nullptr, "Interactuar", "GeneradorGas", Kind::destroyed, true}) {}

protected:
    Parts parts() override { return {&Bidon, &BidonImage, &textoNoBidon}; }
};

class BocinaInventario : public ToolEntry {
public:
    engine::Ref<engine::Object> Bocina, BocinaImage, textoNoBocina;
    BocinaInventario() : ToolEntry({"Bocina", "Interactuar", "bocina", Kind::leaves, true}) {}

protected:
    void refuse(bool ray_usable) override;
    Parts parts() override { return {&Bocina, &BocinaImage, &textoNoBocina}; }
};

// The key: its own references instead of the shared ones, and a door ray.
class llaveInventario : public ToolEntry {
public:
    std::vector<engine::Ref<engine::Object>> LlaveAnim;
    engine::Ref<controlador> control;
    engine::Ref<ControlInventario> inventario;
    engine::Ref<engine::Text> textoDescripcion;
    std::string emptyItem;
    engine::Ref<engine::Image> BigItem;
    engine::Ref<BotonInventario> inventory;
    engine::Ref<engine::Object> LlaveGasolinera, LlaveImage, textoNoLlave;
    std::string idPuerta;

    llaveInventario() : ToolEntry({"LlaveGaso", "Puerta", nullptr, Kind::leaves, true}) {}
    void start() override;
    void Click() override;
    void Usar() override;

protected:
    controlador* ctl() const override { return control.get(); }
    ControlInventario* model() const override { return inventario.get(); }
    engine::Text* descripcion() const override { return textoDescripcion.get(); }
    std::string empty_item() const override { return emptyItem; }
    engine::Image* big() const override { return BigItem.get(); }
    BotonInventario* toggle() const override { return inventory.get(); }
    Parts parts() override { return {&LlaveGasolinera, &LlaveImage, &textoNoLlave}; }
};

}  // namespace game
