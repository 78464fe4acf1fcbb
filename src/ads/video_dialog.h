#pragma once
// The dialog that asks whether to watch a video ad for a reward, shows the ad through the ad manager,
// or a loading or error view when none can be shown. It pays nothing itself: the scene's rewarded-ad
// panel answers the reward.
#include "ads/reward_panel.h"
#include "engine/core/component.h"
#include "engine/event/event_list.h"
#include "engine/ui/graphic.h"
#include "shell/languages.h"

#include <array>
#include <string>
#include <vector>

namespace game {

class Publicidad;
class menuPausa;

class ManageVideo : public engine::Behaviour {
public:
    engine::Ref<Publicidad> ads;
    std::vector<engine::EventList> eventos;  // 0 on closing, 1 on opening
    std::vector<std::string> menuEsp, menuIng, menuRus, menuPor, menuAle, menuIta, menuFra, menuChi, menuHin;
    std::vector<engine::Ref<engine::Text>> texto;
    engine::Ref<menuPausa> controlPausa;
    LanguageFlags idioma{};

    static constexpr int slots = 8;

    ManageVideo();
    void start() override;

    void MsmVerPublicidad(const std::string& word);
    void MostrarAnuncio();
    void Cerrar();
    void CambiarTexto();

    // The table of the language in use.
    const std::vector<std::string>& actual() const { return *tablas_[static_cast<std::size_t>(lengua_)]; }
    int lengua() const { return lengua_; }
    bool abierto() const { return pausa_.tomada(); }

private:
    engine::Object* hijo(int i) const;
    engine::Text* texto_de(int vista, int hijo) const;
    void mostrar(int i, bool on) const;
    void rellenar();

    std::array<std::vector<std::string>*, language_count> tablas_{};
    int lengua_ = 0;
    PausaTomada pausa_;
};

}  // namespace game
