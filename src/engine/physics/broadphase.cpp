#include "engine/physics/broadphase.h"

#include <new>

namespace engine::physics_detail {

namespace {

std::size_t reversed(std::size_t k, unsigned bits) {
    std::size_t r = 0;
    for (unsigned b = 0; b < bits; ++b, k >>= 1) r = (r << 1) | (k & 1u);
    return r;
}

// What the broadphase's own insertion does for a new proxy: every proxy whose bounds meet it
// offered to the pair cache (and counted, as the cache's cleanup reads the count).
struct NewPairs : btDbvt::ICollide {
    NewPairs(btDbvtBroadphase& b, btDbvtProxy* p) : bp(b), proxy(p) {}
    btDbvtBroadphase& bp;
    btDbvtProxy* proxy;
    void Process(const btDbvtNode* n) override {
        if (n == proxy->leaf) return;
        bp.m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(n->data), proxy);
        ++bp.m_newpairs;
    }
};

}  // namespace

btBroadphaseProxy* Broadphase::createProxy(const btVector3& lo, const btVector3& hi, int shape, void* user, int group,
                                           int mask, btDispatcher* dispatcher) {
    if (!batching_ || !defer_next) {
        flush();
        return btDbvtBroadphase::createProxy(lo, hi, shape, user, group, mask, dispatcher);
    }
    // As the base class makes it (its id and stage now, so pairs and the move to the fixed tree
    // come out as before), short of the leaf.
    auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16)) btDbvtProxy(lo, hi, user, group, mask);
    proxy->stage = m_stageCurrent;
    proxy->m_uniqueId = ++m_gid;
    proxy->leaf = nullptr;
    btDbvtProxy*& list = m_stageRoots[m_stageCurrent];
    proxy->links[0] = nullptr;
    proxy->links[1] = list;
    if (list) list->links[0] = proxy;
    list = proxy;
    waiting_.push_back(proxy);
    return proxy;
}

void Broadphase::free_tree(btDbvtNode* root) {
    if (!root) return;
    std::vector<btDbvtNode*> open{root};
    while (!open.empty()) {
        btDbvtNode* n = open.back();
        open.pop_back();
        if (n->isinternal()) {
            open.push_back(n->childs[0]);
            open.push_back(n->childs[1]);
        }
        btAlignedFree(n);
    }
}

void Broadphase::drop_leaving() {
    std::vector<Leaving> list;
    list.swap(leaving_);
    std::size_t count[2] = {};
    for (const Leaving& l : list) ++count[l.set];
    bool cleared[2] = {};
    for (int s = 0; s < 2; ++s) {
        btDbvt& tree = m_sets[s];
        if (count[s] == 0 || count[s] != static_cast<std::size_t>(tree.m_leaves)) continue;
        // Emptied either way; what the incremental optimiser and the insertion read next stays
        // as the removals one by one would leave it.
        btDbvtNode* root = tree.m_root;
        tree.m_root = nullptr;
        tree.m_leaves = 0;
        if (discard_tree) discard_tree(root);
        else free_tree(root);
        cleared[s] = true;
    }
    for (const Leaving& l : list)
        if (!cleared[l.set]) m_sets[l.set].remove(l.leaf);
}

void Broadphase::flush_pending() {
    if (!leaving_.empty()) drop_leaving();
    if (waiting_.empty()) return;
    std::vector<btDbvtProxy*> list;
    list.swap(waiting_);
    // File order is mostly spatial order; taken with the bits of the index reversed, each stretch
    // of insertions spreads over the whole room and the tree stays shallow.
    // The proxies are read and written in creation order, in passes of their own: taken in
    // the scattered order of the insertions, each one is a cache miss of its own, waited for
    // between two walks down the tree.
    unsigned bits = 0;
    while ((std::size_t{1} << bits) < list.size()) ++bits;
    std::vector<btDbvtVolume> bounds(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) bounds[i] = btDbvtVolume::FromMM(list[i]->m_aabbMin, list[i]->m_aabbMax);
    std::vector<btDbvtNode*> leaves(list.size());
    for (std::size_t k = 0; k < (std::size_t{1} << bits); ++k) {
        std::size_t i = reversed(k, bits);
        if (i >= list.size()) continue;
        leaves[i] = m_sets[DYNAMIC_SET].insert(bounds[i], list[i]);
    }
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->leaf = leaves[i];
    // Pairs in creation order. Between two static colliders the filter keeps none: without a
    // dynamic body nothing could be found.
    if (m_deferedcollide || !pairs_possible || !pairs_possible()) return;
    for (btDbvtProxy* p : list) {
        NewPairs found(*this, p);
        m_sets[DYNAMIC_SET].collideTV(m_sets[DYNAMIC_SET].m_root, p->leaf->volume, found);
        m_sets[FIXED_SET].collideTV(m_sets[FIXED_SET].m_root, p->leaf->volume, found);
    }
}

void Broadphase::destroyProxy(btBroadphaseProxy* absproxy, btDispatcher* dispatcher) {
    if (!waiting_.empty()) flush();  // they joined the tree before this one leaves it
    // As the base class does, short of taking the leaf out of its tree (see drop_leaving).
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    leaving_.push_back({proxy->leaf, proxy->stage == STAGECOUNT ? 1 : 0});
    btDbvtProxy*& list = m_stageRoots[proxy->stage];
    if (proxy->links[0]) proxy->links[0]->links[1] = proxy->links[1];
    else list = proxy->links[1];
    if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
    m_paircache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
    btAlignedFree(proxy);
    m_needcleanup = true;
}

void Broadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& lo, const btVector3& hi, btDispatcher* dispatcher) {
    flush();
    // A proxy that moved out of its leaf is offered to the pair cache with every proxy it now
    // meets; with no dynamic body the filter keeps none of them (and the cache is empty), so that
    // walk of both trees is left out. It only counts the pairs it offers, and that count is read
    // only to clean up a cache holding pairs, which every later pair raises it above.
    bool skip = !m_deferedcollide && pairs_possible_now && m_paircache->getNumOverlappingPairs() == 0 && !pairs_possible_now();
    if (skip) m_deferedcollide = true;
    btDbvtBroadphase::setAabb(proxy, lo, hi, dispatcher);
    if (skip) m_deferedcollide = false;
}

void Broadphase::rayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& cb, const btVector3& lo,
                         const btVector3& hi) {
    flush();
    btDbvtBroadphase::rayTest(from, to, cb, lo, hi);
}

void Broadphase::aabbTest(const btVector3& lo, const btVector3& hi, btBroadphaseAabbCallback& cb) {
    flush();
    btDbvtBroadphase::aabbTest(lo, hi, cb);
}

void Broadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    flush();
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

void Broadphase::resetPool(btDispatcher* dispatcher) {
    flush();
    btDbvtBroadphase::resetPool(dispatcher);
}

void Broadphase::getBroadphaseAabb(btVector3& lo, btVector3& hi) const {
    const_cast<Broadphase&>(*this).flush();
    btDbvtBroadphase::getBroadphaseAabb(lo, hi);
}

}  // namespace engine::physics_detail
