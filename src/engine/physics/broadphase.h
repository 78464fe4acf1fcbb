#pragma once
// Inside the physics module only: the physics world's broadphase. While a scene loads, static
// colliders take their place at once (id, stage, world order) but join the tree together at the
// end: added one by one in file order, a room's colliders make a tree about as deep as a list and
// every later insertion walks all of it.
#include <btBulletCollisionCommon.h>

#include <functional>
#include <vector>

namespace engine::physics_detail {

class Broadphase : public btDbvtBroadphase {
public:
    // Whether a pair with a static collider could pass the overlap filter (a dynamic body exists).
    std::function<bool()> pairs_possible;
    // Whether any pair could pass it now: a body in the world is dynamic at this moment.
    std::function<bool()> pairs_possible_now;

    // Frees a tree's nodes (a root taken out of its tree) elsewhere; unset, they are freed here.
    std::function<void(btDbvtNode*)> discard_tree;
    // Frees a detached tree's nodes.
    static void free_tree(btDbvtNode* root);

    void begin_batch() { batching_ = true; }
    void end_batch() {
        flush();
        batching_ = false;
    }
    // Set around the addition of a static collider: only those wait for the tree.
    bool defer_next = false;
    bool waiting() const { return !waiting_.empty(); }
    // The leaves of destroyed proxies out of their trees, then the waiting proxies into the tree;
    // every other use of the trees calls this first (mostly with nothing to do).
    void flush() {
        if (!leaving_.empty() || !waiting_.empty()) flush_pending();
    }

    btBroadphaseProxy* createProxy(const btVector3& lo, const btVector3& hi, int shape, void* user, int group, int mask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& lo, const btVector3& hi, btDispatcher* dispatcher) override;
    void rayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& cb, const btVector3& lo,
                 const btVector3& hi) override;
    void aabbTest(const btVector3& lo, const btVector3& hi, btBroadphaseAabbCallback& cb) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    void resetPool(btDispatcher* dispatcher) override;
    void getBroadphaseAabb(btVector3& lo, btVector3& hi) const override;

private:
    void flush_pending();
    void drop_leaving();

    bool batching_ = false;
    std::vector<btDbvtProxy*> waiting_;  // in creation order
    // A destroyed proxy's leaf leaves its tree at the next use of the trees, in the order they
    // were destroyed: a scene unload takes every static leaf, and a tree that loses all of them is
    // cleared at once instead of being refitted after each.
    struct Leaving {
        btDbvtNode* leaf;
        int set;
    };
    std::vector<Leaving> leaving_;
};

}  // namespace engine::physics_detail
