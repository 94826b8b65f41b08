#pragma once
// Shared by surec.cpp and the platform files; not for use elsewhere.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/hata.hpp"
#include "core/surec.hpp"

namespace surecIc {

// The end of a child as the system reports it: the error text (none for exit status 0) and the
// code (-1 after a signal; none when the wait failed).
struct Bitis {
    HataVar hata;
    std::optional<int> kod;
};

// The error of a non-zero exit status.
Hata cikisHatasi(long long kod);

// Everything a child has on both systems: the result of its one wait, its captured output and
// the tasks that feed and read its pipes. The platform adds the child's handle, its wait and
// its check.
struct SurecDurumu {
    virtual ~SurecDurumu() = default;

    std::mutex bekleKilidi;  // one bekle at a time; the others find its result
    std::mutex sonucKilidi;  // the result below, readable while a bekle blocks
    bool bitti = false;
    HataVar sonuc;
    std::optional<int> kod;

    std::mutex ciktiKilidi;
    std::string cikti, hataCikti;

    std::thread yazici, ciktiOkuyucu, hataOkuyucu;

    std::optional<HataVar> bittiyse();
    // Waits for the child, then for its pipe tasks (output is complete once the child and
    // everyone it gave its pipes to have closed them), and keeps the result.
    HataVar bekle();
    void ekle(std::string SurecDurumu::*hedef, const char* veri, size_t n);

    // Blocks until the child has ended; reaps it where the system needs that.
    virtual Bitis sistemBekle() = 0;
    // Whether the child has ended, without waiting and without reaping.
    virtual bool sistemdeBitti() = 0;
};

// The object handed out; the platform adds the id, the kill and the running check.
class OrtakSurec : public Surec {
public:
    explicit OrtakSurec(std::shared_ptr<SurecDurumu> d) : d(std::move(d)) {}
    // The child keeps running (an installer outlives us): a background task reaps it when it ends
    // and drains its pipes until then.
    ~OrtakSurec() override;
    HataVar bekle() override { return d->bekle(); }
    std::optional<int> cikisKodu() const override;
    std::string cikti() override;
    std::string hataCikti() override;

protected:
    std::shared_ptr<SurecDurumu> d;
};

}  // namespace surecIc
