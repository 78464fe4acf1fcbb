// nivel-2 "The house" played through: the crash, the house and the Doctor, the tools, the barn, the end.
#include "nivel2_fixture.h"

#include "player/quick_time.h"
#include "story/crash_ride.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using levels_test::Nivel2;

TEST_F(Nivel2, Probe) {
    ASSERT_TRUE(enter(1));
    for (int s = 0; s < 40; ++s) {
        engine::Vec3 p = at();
        std::printf("t=%d player %.2f %.2f %.2f  tiempo=%d wreck=%d\n", s, p.x, p.y, p.z,
                    find("boton-tiempo") && shown("boton-tiempo"), find("choque") && shown("choque"));
        if (find("boton-tiempo") && shown("boton-tiempo")) {
            for (int i = 0; i < 200; ++i) { step(1); if (i % 4 == 0) comp<game::BotonTimeEvents>("boton-tiempo").click(); }
        }
        if (find("aviso-salir") && shown("aviso-salir")) { tap_on("salida"); std::printf("tapped salir=%d\n", comp<game::WakeUp>("player").salir); }
        run_for(1.0f);
    }
    for (const char* m : {"ruta-2-0", "ruta-2-1", "ruta-2-2", "ruta-2-3", "ruta-2-4"}) {
        bool ok = walk_to(m, 0.6f, 60.0f);
        engine::Vec3 p = at();
        std::printf("%s ok=%d at %.2f %.2f %.2f juego=%d vida=%.1f\n", m, ok, p.x, p.y, p.z, kv().get_int("juego"), damage());
    }
}

}  // namespace
