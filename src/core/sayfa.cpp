#include "core/sayfa.hpp"

#include <mutex>

namespace {
// Never destroyed: a task that outlives the entry point may still read the record.
std::mutex& kilit() {
    static auto* k = new std::mutex;
    return *k;
}
std::shared_ptr<const SayfaBaglantisi>& kayit() {
    static auto* b = new std::shared_ptr<const SayfaBaglantisi>(std::make_shared<SayfaBaglantisi>());
    return *b;
}
}  // namespace

void sayfaBaglantisiKur(SayfaBaglantisi b) {
    auto yeni = std::make_shared<const SayfaBaglantisi>(std::move(b));
    std::lock_guard k(kilit());
    kayit().swap(yeni);
}

std::shared_ptr<const SayfaBaglantisi> sayfaBaglantisi() {
    std::lock_guard k(kilit());
    return kayit();
}
