#pragma once
// The saved game kept in memory for every scene, the checkpoint save point, the save toggle and
// the developer test components.
#include "engine/core/component.h"
#include "engine/ui/graphic.h"
#include "shell/languages.h"

#include <string>
#include <vector>

namespace game {

// Class-wide save state: one copy for the whole run, whichever scene is loaded.
class SaveLoad : public engine::Behaviour {
public:
    static inline int juego = 0;
    static inline int venda = 0;
    static inline int slotVenda = 0;
    static inline int vela = 0;
    static inline float duracion = 0.0f;
    static inline int slotVela = 0;
    static inline int agua = 0;
    static inline int slotAgua = 0;
    static inline bool tutorial = false;
    static inline int nivel = 0;
    static engine::Ref<SaveLoad> instancia;

    // A later copy removes its own object; every copy reloads from the store.
    void awake() override;

    static void Cargar();
    // False when the store could not make the save durable (a full disk, a store that could not
    // be opened): the values are still in memory, and are written again with the next save.
    static bool Guardar();
    static void SaveTutorial();
    static void SaveVela();
    static void SaveVenda();
    static void SaveAgua();
    static void Eliminar();

    // Back to the defaults without touching the store (a fresh run; tests).
    static void reset_defaults();
};

// The checkpoint save point with its short "saving" message, or the message that it failed.
class guardarDatos : public engine::Behaviour {
public:
    engine::Ref<engine::Text> texto;
    engine::Ref<engine::Object> textoGameObj;
    std::vector<std::string> mensaje{"SAVING...",      "GUARDANDO...", "ЭКОНОМИЯ...",
                                     "SALVANDO...",    "SPAREN...",    "SALVATAGGIO...",
                                     "ÉCONOMIE...",    "保存...",      "PENGHEMATAN..."};
    // Shown instead when the save did not reach the disk: the player must not count on it.
    std::vector<std::string> mensajeError{"COULD NOT SAVE",
                                          "NO SE PUDO GUARDAR",
                                          "НЕ УДАЛОСЬ СОХРАНИТЬ",
                                          "NÃO FOI POSSÍVEL SALVAR",
                                          "SPEICHERN FEHLGESCHLAGEN",
                                          "SALVATAGGIO NON RIUSCITO",
                                          "ÉCHEC DE LA SAUVEGARDE",
                                          "保存失败",
                                          "GAGAL MENYIMPAN"};
    LanguageFlags lenguaje{};

    void awake() override;
    void Guardar(int dato);
    engine::Routine Desactivar();
};

// Settings toggle whose value is stored and read by nothing.
class SaveCheck : public engine::Behaviour {
public:
    bool activado = false;
    void saveCheck(bool isOn);
};

// Developer test components; no scene the game ships places them.

// Parks itself on the navigation mesh and samples the mesh near a chosen target.
class call : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Object>> target;
    engine::Ref<engine::Object> objetivo;
    float velocidad = 1.0f;
    bool check = false;

    void start() override;
    void update() override;
    engine::Routine Posicionar();
};

// Pushes a target forward and toggles the time scale with "t".
class pru : public engine::Behaviour {
public:
    engine::Ref<engine::Object> target;
    float velocidad = 1.0f;
    bool pausa = false;

    void update() override;
    engine::Routine Pausa();
};

class pruebaEscena : public engine::Behaviour {
public:
    std::string nivel;
    void guardar();
    void menu();
};

}  // namespace game
