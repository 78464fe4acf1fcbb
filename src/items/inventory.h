#pragma once
// The 12-slot inventory of a level: its tables, the one rule by which an item kind takes a slot,
// the panel toggle on the HUD, and the water and bandage entries of the panel.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "shell/languages.h"

#include <array>
#include <string>
#include <vector>

namespace engine {
class Object;
}

namespace game {

class controlador;
class motor;
class libreria;
class menuPausa;
class myJoystick;
class GuiBotones;
class cam;
class soundGame;
class BotonInventario;

inline constexpr int inventory_slots = 12;
inline constexpr int stack_limit = 5;
// Item ids the code fixes; the tools' ids come from the scene.
inline constexpr int id_agua = 0, id_venda = 1, id_vela = 3;

// The inventory model. Writers change only isFull, CantidadCasillas and Cantidad, and only
// through the functions below.
class ControlInventario : public engine::Behaviour {
public:
    std::array<bool, inventory_slots> isFull{};
    std::vector<engine::Ref<engine::Object>> slot;    // the slot anchors
    std::vector<engine::Ref<engine::Object>> objeto;  // per item id: shown while the kind is held
    int CantidadCasillas = 0;
    std::vector<int> Cantidad;                        // per item id: count of a stackable kind
    std::vector<int> CantidadLimite;                  // per item id: what Pick lets the player take

    void awake() override;

    // Whether the kind's icon (objeto[id]) is shown.
    bool held(int id) const;
    int cantidad(int id) const;
    int limite(int id) const;
    void set_cantidad(int id, int n);
    // Slots taken, counted from isFull.
    int taken() const;
    bool full() const { return CantidadCasillas > inventory_slots - 1; }
};

// The one way an item kind enters the inventory and leaves it again.
namespace slots {
// The first free slot from 0: taken, the icon shown on that slot's anchor and the pick-up sound
// played at 0.4. -1 (nothing done) with 12 slots taken.
int place(ControlInventario& inv, engine::Object* icon, soundGame* sound);
// A stored slot: used as it is when it is in range and free, else placed by the rule (silently).
int restore(ControlInventario& inv, int stored, engine::Object* icon);
// Frees `slot` when the entry still holds it (its icon is shown); hides the icon. A destroyed icon
// counts as not held, so nothing is freed.
void release(ControlInventario& inv, int slot, engine::Object* icon);
// The icon back to the panel's origin, hidden.
void park(engine::Object* icon);
}  // namespace slots

// The USE button's label by the first language flag set ("USE" with none).
const std::string& use_label(const LanguageFlags& flags);
// The text of the first child of the first child of a button group.
engine::Text* button_label(engine::Object* botones);
void set_label(engine::Object* botones, const std::string& s);
void set_text(const engine::Ref<engine::Text>& t, const std::string& s);
void show(const engine::Ref<engine::Object>& o, bool on);
bool shown(const engine::Ref<engine::Object>& o);
// The description row of a language, English when the row is missing.
const std::string& row(const std::vector<std::string>& mensaje, int language);

// References the tool entries share.
class InventarioParametros : public engine::Behaviour {
public:
    engine::Ref<controlador> control;
    engine::Ref<ControlInventario> inventario;
    engine::Ref<engine::Text> textoDescripcion;
    std::string emptyItem;  // picture
    engine::Ref<engine::Image> BigItem;
    engine::Ref<BotonInventario> botInventario;
};

// The panel toggle on the HUD.
class BotonInventario : public engine::Behaviour {
public:
    engine::Ref<engine::Object> inventario;
    engine::Ref<menuPausa> Pausa;
    engine::Ref<myJoystick> joy;
    engine::Ref<GuiBotones> boton;
    engine::Ref<controlador> control;
    engine::Ref<libreria> Libreria;
    std::vector<engine::Ref<engine::Object>> Obj;  // [0] the candle button, [1] and [2] more HUD objects
    engine::Ref<cam> camara;

    void awake() override;
    void Inventario();
    bool abierto() const { return shown(inventario); }

private:
    void abrir();
    void cerrar();
};

// What the water and the bandage entries share: icon, count, description and the slot.
class ConsumableEntry : public engine::Behaviour {
public:
    engine::Ref<controlador> control;
    engine::Ref<motor> objetivo;
    engine::Ref<ControlInventario> inventario;
    engine::Ref<engine::Text> textoDescripcion;
    std::vector<std::string> mensaje;
    std::string item;
    std::string emptyItem;
    engine::Ref<engine::Image> BigItem;
    int cantidad = 0;
    engine::Ref<engine::Text> showCantidad;
    engine::Ref<engine::Object> botones;
    engine::Ref<BotonInventario> inventory;
    int casilla = 0;
    engine::Ref<libreria> Libreria;
    LanguageFlags lenguaje{};

    void Click();
    void SetActive(int slot);
    void SumarCantidad(int valor);
    // One more of the item: on the stack while held (below 5), else into a free slot.
    void Recargar();
    // Count and slot into the save state; a used-up stack writes its count 0.
    void Guardar();

protected:
    virtual int id() const = 0;
    virtual void save(int count, int slot) = 0;
    // The entry's own icon rectangle, icon and refusal message ("agua", "AguaImage", "textoNoAgua").
    struct Parts {
        engine::Ref<engine::Object>* rect;
        engine::Ref<engine::Object>* icon;
        engine::Ref<engine::Object>* no;
    };
    virtual Parts parts() = 0;
    engine::Object* icon() { return parts().icon->get(); }
    void refuse() { show(*parts().no, true); }
    // Start of the level: language, label and the saved stack.
    void restore(int saved_count, int saved_slot);
    void label();
    // The last one was used.
    void leave();
    ControlInventario* model() const;
};

class AguaInventario : public ConsumableEntry {
public:
    std::vector<engine::Ref<engine::Object>> aguaAnim;
    engine::Ref<engine::Object> agua, AguaImage, textoNoAgua;

    void start() override;
    void Usar();
    void RecargarAgua() { Recargar(); }

protected:
    int id() const override { return id_agua; }
    void save(int count, int slot) override;
    Parts parts() override { return {&agua, &AguaImage, &textoNoAgua}; }
};

class VendaInventario : public ConsumableEntry {
public:
    engine::Ref<engine::Object> vendaAnim;
    float cantidadQueAumenta = 60.0f;
    engine::Ref<engine::Object> venda, VendaImage, textoNoVenda;

    void start() override;
    void Usar();
    void RecargarVendas() { Recargar(); }
    // The heal of one bandage at the stored difficulty.
    float curacion() const;

protected:
    int id() const override { return id_venda; }
    void save(int count, int slot) override;
    Parts parts() override { return {&venda, &VendaImage, &textoNoVenda}; }
};

}  // namespace game
