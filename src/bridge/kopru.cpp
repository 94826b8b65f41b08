#include "bridge/kopru.hpp"

#include "core/sayfa.hpp"

namespace {
KopruEylemleri& eylemler() {
    static KopruEylemleri e;
    return e;
}
}  // namespace

void kopruEylemleriKur(KopruEylemleri e) { eylemler() = std::move(e); }

std::string kopruBetigiUret() { return {}; }

void sayfaIletisi(const std::string&, const std::string&, const std::string&, std::function<void()>,
                  std::function<void()>) {}

void sayfayaGonder(const nlohmann::json& nesne) {
    betikCalistirVarsa("window.__quorvinAl && window.__quorvinAl(" + nesne.dump() + ")");
}

void seriHepsiniKapat() {}
