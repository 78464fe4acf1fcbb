/*
 * Moves the player away and then prints the Doctor's position, state, animation values and path
 * once every 60 steps, 90 lines over 5400 steps. It asserts nothing: the trace is there to be
 * read.
 */
#include "house_fixture.h"
#include <cstdio>
namespace {
class Explore : public test::HouseTest {};
TEST_F(Explore, Trace) {
    player_away();
    for (int i = 0; i < 60 * 90; ++i) {
        step();
        if (i % 60 == 0) {
            auto p = doc_pos();
            std::printf("t=%5.1f %-16s pos=(%.2f %.2f %.2f) yaw=%.0f st=%s rem=%.2f fwd=%.2f ang=%.2f door=%s pend=%d\n", i / 60.0f,
                        state().c_str(), p.x, p.y, p.z, doc_yaw(), anim->get_current_state_info(0).name.c_str(),
                        doc->RemainingDistance(), anim->get_float("Forward"), anim->get_float("angulo"),
                        doc->PuertaObj ? doc->PuertaObj->name().c_str() : "-", agent->path_pending());
        }
    }
}
}
